// The agent's launch on virtual time, its parts on fakes: the field capsule follows the focused field and the
// capsule setting, typing is checked only while the capsule shows, the capsule's click and the shortcut drive the
// session, and re-opening opens the HUD on the writing tab.
#include "quillet-dictate/shell/AppDelegate.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/runtime/NotificationCenter.h"
#include "platform/fake/FakeAudioInput.h"
#include "platform/fake/FakeFloatingPanel.h"
#include "platform/fake/FakeGlobalClickMonitor.h"
#include "platform/fake/FakeHUDWindows.h"
#include "platform/fake/FakeKeyboardTap.h"
#include "platform/fake/FakeResampler.h"
#include "platform/fake/FakeScreens.h"
#include "platform/fake/FakeSpellChecker.h"
#include "platform/fake/FakeTextLayout.h"
#include "platform/fake/FakeUnderlineWindow.h"
#include "platform/fake/FakeUrlOpener.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/fake/MemoryDefaultsStore.h"
#include "platform/linux/curl/CurlHttpClient.h"
#include "platform/linux/inotify/InotifyFolderWatch.h"
#include "platform/linux/xdg/XdgPaths.h"
#include "quillet-dictate/grammar/GrammarChecker.h"
#include "quillet-dictate/shell/NotificationNames.h"
#include "tests/unit/dictate/ClickMonitorMaker.h"
#include "tests/unit/dictate/InsertionDesk.h"

namespace quillet::dictate {
namespace {

using platform::AXRect;
using platform::ScreenRect;

class AppDelegateTest : public ::testing::Test, protected test::InsertionDesk {
 protected:
  AppDelegateTest() {
    screens.attached = {{.frame = {0, 0, 1440, 900}, .visibleFrame = {0, 0, 1440, 875}}};
    workspace.frontmost = platform::RunningApplication{applicationProcess, "org.example.Editor"};
    identity.ownProcess = 1;
    notes = addField({.role = "AXTextArea",
                      .value = "Dear team",
                      .placeholder = "Write your notes",
                      .frame = AXRect{{100, 200}, {500, 180}},
                      .valueSettable = true});
    accessibility.focus(notes);
    dictionary.misspell("tset", {"test"});
    indicator.useChecker(std::make_shared<HarperBridge>(std::shared_ptr<GrammarChecker>(&checker, [](auto*) {})));
  }

  // The agent starts with the host's preferences, and the focus tracker has looked at the focused field.
  void launch(bool floatingMic) {
    std::filesystem::create_directories(config.path() / "Quillet");
    std::ofstream(config.path() / "Quillet" / "dictate-prefs.json")
        << R"({"floatingMic": )" << (floatingMic ? "true" : "false") << R"(, "hotkey": {"type": "shiftDouble"}})";
    delegate->applicationDidFinishLaunching();
    loop.advance(0.3);
  }

  [[nodiscard]] int checksAnswered() const {
    int count = 0;
    for (const auto& message : captured.messages()) count += message.starts_with("📝 grammar check: ") ? 1 : 0;
    return count;
  }

  // The notes field's frame in bottom-left screen coordinates.
  static constexpr ScreenRect kNotesFrame{100, 900 - 200 - 180, 500, 180};

  quillet::test::TemporaryDirectory config;
  platform::xdg::XdgPaths paths{[this](std::string_view name) -> std::optional<std::string> {
    if (name == "XDG_CONFIG_HOME") return config.path().string();
    return std::nullopt;
  }};
  platform::inotify::InotifyFolderWatch watch{loop};
  DictatePrefsBridge prefs{paths, watch, loop, log};
  platform::fake::MemoryDefaultsStore store;
  NotificationCenter notifications;
  SettingsManager settings{store, notifications, SettingsDefaults{"http://127.0.0.1:9", "anon-key-test"}};

  platform::fake::FakeWorkspace workspace{loop};
  platform::fake::FakeScreens screens;
  platform::fake::FakeGlobalClickMonitor clicks{loop};
  platform::fake::FakeTextLayout layout;
  FieldGeometry geometry{{accessibility, identity, screens, layout, nullptr, log}};
  std::shared_ptr<AccessibilityMonitor> monitor =
      AccessibilityMonitor::create({accessibility, workspace, identity, loop, loop, screens, clicks, log, geometry});
  platform::AccessibilityElement notes;

  platform::fake::FakeSpellChecker dictionary;
  GrammarChecker checker{dictionary, store};
  WorkerPool workers{loop, 1};
  FieldAccess field = fieldAccessOf(*monitor, accessibility);
  platform::fake::FakeFloatingPanel capsuleWindow;
  platform::fake::FakeUnderlineWindow underlineWindow;
  test::ClickMonitorMaker underlineClicks{loop};
  platform::fake::FakeHUDWindows windows{loop};
  IndicatorPanel indicator{capsuleWindow, underlineWindow,
                           IndicatorPanel::Services{field, screens, windows.mouse, underlineClicks.factory(), settings,
                                                    workers, loop, log}};

  platform::curl::CurlHttpClient http{loop};
  AuthService auth{http, settings};
  AIService ai{http, settings, auth, log, loop};
  platform::fake::FakeAudioInput input;
  platform::fake::FakeUrlOpener urlOpener;
  std::shared_ptr<AudioStreamer> streamer =
      AudioStreamer::create(input, platform::fake::FakeResampler::factory(), loop, log, urlOpener);
  VoiceHistoryStore history{store, loop, log};
  std::shared_ptr<VoiceHUD> hud = VoiceHUD::create({
      .settings = settings,
      .streamer = *streamer,
      .microphone = input,
      .transcriber = [](const AudioStreamer::Chunk&, std::function<void(AIOutcome<ChunkTranscription>)>) {},
      .ai = ai,
      .insertion = *insertion,
      .history = history,
      .currentTarget = [this] { return monitor->insertionTarget(); },
      .currentBundleID = [this] { return monitor->currentBundleID(); },
      .captureContext = [] { return PageContext{}; },
      .windows = {windows.window, windows.prompt, windows.keys, windows.screens, windows.mouse},
      .mainLoop = loop,
      .clock = loop,
      .log = log,
      .fieldText = {},
      .checkText = {},
  });
  platform::fake::FakeFloatingPanel recordingWindow;
  RecordingPanel recordingPanel{recordingWindow, screens, windows.mouse, loop};
  platform::fake::FakeKeyboardTap tap;
  ShortcutRecognizer shortcut{tap, loop, loop, log, {[this] { delegate->triggerDictation(); }, [] {}}};
  std::ostringstream hostOutput;
  std::shared_ptr<AppDelegate> delegate = AppDelegate::create({
      .hud = *hud,
      .indicator = indicator,
      .recordingPanel = recordingPanel,
      .shortcut = shortcut,
      .prefs = prefs,
      .settings = settings,
      .defaults = store,
      .accessibility = accessibility,
      .monitor = *monitor,
      .notifications = notifications,
      .mainLoop = loop,
      .log = log,
      .hostOutput = hostOutput,
  });
};

TEST_F(AppDelegateTest, TheCapsuleFollowsTheFocusedFieldAndTheCapsuleSetting) {
  launch(true);
  EXPECT_TRUE(settings.showCapsuleAutomatically.get());
  ASSERT_TRUE(capsuleWindow.visible);
  EXPECT_EQ(indicator.activeElement(), notes);
  EXPECT_EQ(indicator.lastFieldFrame(), kNotesFrame);
  EXPECT_EQ(capsuleWindow.placedAt, (platform::ScreenPoint{600 - 164 - 8, 700 - 50 - 8})) << "inside its top right";
  EXPECT_EQ(delegate->anchor(), indicator.panelFrame()) << "the recording capsule anchors to the shown capsule";

  // The user turns the capsule off in the HUD, then on again.
  settings.showCapsuleAutomatically.set(false);
  loop.runPending();
  EXPECT_FALSE(capsuleWindow.visible);
  EXPECT_EQ(delegate->anchor(), kNotesFrame) << "hidden, the field itself is the anchor";
  settings.showCapsuleAutomatically.set(true);
  loop.runPending();
  EXPECT_TRUE(capsuleWindow.visible);

  // The focus leaves every text field.
  const auto label = addField({.role = "AXStaticText", .value = "Subject"});
  accessibility.focus(label);
  loop.advance(0.3);
  EXPECT_FALSE(capsuleWindow.visible);
  EXPECT_TRUE(indicator.activeElement().isNone());
}

TEST_F(AppDelegateTest, TypingIsCheckedAfterThePauseOnlyWhileTheCapsuleShows) {
  launch(false);
  EXPECT_FALSE(capsuleWindow.visible);
  accessibility.typeValue(notes, "Dear team, a tset.");
  loop.advance(2);
  loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(checksAnswered(), 0) << "no capsule, no check";

  settings.showCapsuleAutomatically.set(true);
  loop.runPending();
  ASSERT_TRUE(capsuleWindow.visible);
  accessibility.typeValue(notes, "Dear team, a tset here.");
  loop.advance(AccessibilityMonitor::kTextChangeInterval);
  loop.advance(0.5);
  ASSERT_TRUE(loop.runUntil([this] { return checksAnswered() == 1; }));
  ASSERT_EQ(indicator.vm().errors.get().size(), 1u);
  EXPECT_EQ(indicator.vm().errors.get().front().original, "tset");
  EXPECT_TRUE(underlineWindow.visible);
}

TEST_F(AppDelegateTest, TheCapsulesClickAndTheShortcutDriveTheSessionAndTheShortcutAnchorsToTheFocusedField) {
  launch(false);
  EXPECT_EQ(hostOutput.str(), "{\"qlm_mic\":false}\n");

  // The shortcut: the capsule, hidden, learns the field dictated into.
  indicator.syncFocusedElement({}, {});
  delegate->triggerDictation();
  loop.runPending();
  EXPECT_TRUE(hud->vm().isRecording.get());
  EXPECT_EQ(indicator.lastFieldFrame(), geometry.preferredPillFrame(notes));
  EXPECT_EQ(indicator.activeElement(), notes);
  EXPECT_TRUE(indicator.vm().isRecording.get()) << "the capsule shows the recording";
  EXPECT_EQ(hostOutput.str(), "{\"qlm_mic\":false}\n{\"qlm_mic\":true}\n");

  // A click on the capsule stops it as the shortcut would.
  indicator.gesture().ended(1, 1);
  loop.runPending();
  EXPECT_FALSE(hud->vm().isRecording.get());
  EXPECT_FALSE(indicator.vm().isRecording.get());
}

TEST_F(AppDelegateTest, ReopeningOpensTheHUDOnTheWritingTabAMomentLaterAndTheCardsCancelInsertsNothing) {
  launch(false);
  notifications.post(notification::kOpenSettings, {});
  loop.runPending();
  loop.advance(AppDelegate::kOpenSettingsDelaySeconds - 0.01);
  EXPECT_FALSE(windows.window.visible);
  loop.advance(0.01);
  EXPECT_TRUE(windows.window.visible);
  EXPECT_EQ(hud->vm().activeTab.get(), HUDTab::writing);

  hud->dismissHUD();
  loop.advance(VoiceHUD::kHUDFadeSeconds);
  delegate->triggerDictation();
  loop.runPending();
  ASSERT_TRUE(recordingWindow.visible);
  recordingPanel.cancel();
  loop.advance(VoiceHUD::kHUDFadeSeconds);
  EXPECT_TRUE(captured.contains("✕ CANCEL: user dismissed the card — no insert"));
  EXPECT_FALSE(hud->vm().isRecording.get());
  EXPECT_FALSE(input.isRunning()) << "the microphone is let go";
  EXPECT_EQ(accessibility.valueOf(notes), "Dear team");
}

TEST_F(AppDelegateTest, ThePreferencesFileSetsTheCapsuleSettingOnlyWhenItDiffers) {
  int announced = 0;
  const auto subscription =
      notifications.addObserver(notification::kCapsuleVisibilityChanged, [&announced](const std::any&) { ++announced; });
  settings.showCapsuleAutomatically.set(true);
  announced = 0;
  launch(true);
  EXPECT_EQ(announced, 0) << "already true: not assigned again";
  // The host changes the file; the watch's reload reads it as this load does.
  std::ofstream(config.path() / "Quillet" / "dictate-prefs.json") << R"({"floatingMic": false})";
  prefs.load();
  EXPECT_FALSE(settings.showCapsuleAutomatically.get());
  EXPECT_EQ(announced, 1);
  loop.runPending();
  EXPECT_FALSE(capsuleWindow.visible);
}

}  // namespace
}  // namespace quillet::dictate
