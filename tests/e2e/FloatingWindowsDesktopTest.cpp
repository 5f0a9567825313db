// The agent's floating windows on a real desktop: Xvfb with openbox and mousepad, its text focused. The capsule and the
// no-target prompt must leave the keyboard with mousepad while they stay above it; the capsule's buttons must work
// when clicked; the HUD takes the keyboard when presented and gives it back to mousepad when it goes.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/runtime/NotificationCenter.h"
#include "platform/linux/atspi/AtspiAccessibility.h"
#include "platform/linux/posix/SystemClock.h"
#include "platform/linux/qt/QtFloatingWindow.h"
#include "platform/linux/qt/QtHUDWindow.h"
#include "platform/linux/qt/QtMainLoop.h"
#include "platform/linux/qt/QtMouseLocation.h"
#include "platform/linux/qt/QtPromptWindow.h"
#include "platform/linux/qt/QtScreens.h"
#include "platform/linux/qt/ScreenCoordinates.h"
#include "platform/linux/sqlite/SqliteDefaultsStore.h"
#include "quillet-dictate/history/VoiceHistoryStore.h"
#include "quillet-dictate/hud/VoiceVM.h"
#include "quillet-dictate/shell/SettingsManager.h"
#include "quillet-dictate/shell/VxLog.h"
#include "quillet-dictate/views/DesignTokens.h"
#include "quillet-dictate/views/NoTargetPromptView.h"
#include "quillet-dictate/views/RecordingCapsuleWindow.h"
#include "quillet-dictate/views/RecordingPanelView.h"
#include "quillet-dictate/views/hud/HUDView.h"
#include "tests/support/AccessibilityBus.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/RealDesktop.h"
#include "tests/support/RunLoopUntil.h"
#include "tests/support/ShownTextArea.h"
#include "tests/support/TemporaryDirectory.h"

namespace quillet::dictate {
namespace {

using WindowId = test::WindowId;

bool isAbove(const test::RealDesktop& desk, WindowId upper, WindowId lower) {
  // The managed windows from the bottom of the stack to its top.
  const auto order = desk.rootWindowList("_NET_CLIENT_LIST_STACKING");
  const auto upperAt = std::find(order.begin(), order.end(), upper);
  const auto lowerAt = std::find(order.begin(), order.end(), lower);
  return upperAt != order.end() && lowerAt != order.end() && upperAt > lowerAt;
}

// Moves the pointer to the widget's centre and clicks there with XTest, as a user's mouse does.
bool clickCentreOf(const test::RealDesktop& desk, const QWidget& widget) {
  const QPoint centre = widget.mapToGlobal(widget.rect().center());
  return desk
      .runTool("xdotool", {"mousemove", "--sync", std::to_string(centre.x()), std::to_string(centre.y()), "click", "1"})
      .succeeded;
}

struct NamedElement {
  std::string role;
  std::string title;
  std::string description;
  bool operator==(const NamedElement&) const = default;
};

// Every element under `root` with its role, name and description, breadth first, as a screen reader walks a window.
std::vector<NamedElement> namedElementsOf(platform::Accessibility& accessibility,
                                          const platform::AccessibilityElement& root) {
  const auto text = [&](const platform::AccessibilityElement& element, std::string_view name) {
    const auto value = accessibility.attribute(element, name);
    const auto* string = value ? std::get_if<std::string>(&*value) : nullptr;
    return string != nullptr ? *string : std::string();
  };
  std::vector<NamedElement> found;
  std::vector<platform::AccessibilityElement> queue{root};
  for (std::size_t next = 0; next < queue.size() && next < 400; ++next) {
    const auto& element = queue[next];
    if (element.isNone()) continue;
    found.push_back({text(element, platform::AXAttribute::role), text(element, platform::AXAttribute::title),
                     text(element, platform::AXAttribute::description)});
    const auto children = accessibility.attribute(element, platform::AXAttribute::children);
    if (const auto* list = children ? std::get_if<platform::AXElementList>(&*children) : nullptr) {
      queue.insert(queue.end(), list->begin(), list->end());
    }
  }
  return found;
}

// Where a window is on the screen, in Qt's top-left coordinates.
QRect frameOf(const test::RealDesktop& desk, WindowId window) {
  const auto frame = desk.windowFrame(window);
  return QRect(frame.x, frame.y, frame.width, frame.height);
}

// How bright the screen is at a point, 0 to 255, from a screenshot of the whole display as a user would see it.
int screenBrightnessAt(const test::RealDesktop& desk, const std::filesystem::path& folder, QPoint point) {
  const auto shot = folder / "screen.png";
  if (!desk.screenshot(shot)) return -1;
  const auto pixel =
      desk.runTool("convert",
                   {shot.string(), "-crop", "1x1+" + std::to_string(point.x()) + "+" + std::to_string(point.y()),
                    "-colorspace", "Gray", "-depth", "8", "-format", "%[fx:int(255*p)]", "info:"})
          .output;
  return pixel.empty() ? -1 : std::atoi(pixel.c_str());
}

// Light where the editor's white page shows, dark where one of our dark plates covers it.
constexpr int kLight = 200;
constexpr int kDark = 60;

// A point of the card's plate that no text, line or button covers: near its bottom-left corner, inside the rounding.
QPoint plainPartOfCard() {
  const QRectF card = RecordingPanelView::cardRect();
  return QPoint(int(card.left()) + 30, int(card.bottom()) - 30);
}

class FloatingWindowsDesktopTest : public ::testing::Test {
 protected:
  FloatingWindowsDesktopTest() {
    desk.useInThisProcess();
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  }

  // Whether mousepad's text view is what has the keyboard, for the window manager and for the accessibility tree.
  bool mousepadHasKeyboard(platform::Accessibility& accessibility, const test::DesktopApplication& editor,
                           const platform::AccessibilityElement& view) const {
    if (desk.activeWindow() != editor.windowId()) return false;
    const auto focused = accessibility.attribute(accessibility.applicationElement(editor.processId()),
                                                 platform::AXAttribute::focusedUIElement);
    const auto* element = focused ? std::get_if<platform::AccessibilityElement>(&*focused) : nullptr;
    return element != nullptr && *element == view;
  }

  test::TemporaryDirectory folder;
  test::RealDesktop desk;
};

TEST_F(FloatingWindowsDesktopTest, CapsuleAndPromptLeaveTheKeyboardWithTheEditorAndTheHUDGivesItBack) {
  int argc = 1;
  char name[] = "quillet_windows_e2e_tests";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  platform::qt::QtMainLoop loop;
  platform::posix::SystemClock clock;
  platform::atspi::AtspiAccessibility accessibility(loop);
  const auto runUntil = [&](const std::function<bool()>& condition, double seconds = 10) {
    return test::runLoopUntil(loop, condition, seconds);
  };

  const auto file = folder.path() / "notes.txt";
  std::ofstream(file) << "Meeting notes\n";
  const auto editor = desk.launchMousepad(file);
  const auto view = test::documentViewOf(accessibility, loop, editor->processId());
  ASSERT_FALSE(view.isNone());
  ASSERT_TRUE(desk.pressKeys("ctrl+End"));
  ASSERT_TRUE(runUntil([&] { return mousepadHasKeyboard(accessibility, *editor, view); }));

  const QRect editorFrame = frameOf(desk, editor->windowId());
  ASSERT_FALSE(editorFrame.isEmpty());

  // The capsule, recording, near the top of the screen.
  platform::qt::QtScreens screens;
  platform::qt::QtMouseLocation mouse;
  VoiceLevels levels(clock);
  RecordingCapsuleWindow capsule(levels, loop, clock, screens, mouse);
  int finishes = 0;
  int cancels = 0;
  capsule.panel().onFinish = [&] { ++finishes; };
  capsule.panel().onCancel = [&] { ++cancels; };
  capsule.panel().isRecording = true;
  capsule.panel().reconcile();
  auto& card = capsule.window().window();
  const auto cardWindow = static_cast<WindowId>(card.winId());
  ASSERT_TRUE(runUntil([&] { return isAbove(desk, cardWindow, editor->windowId()); }))
      << "the capsule is not stacked above mousepad";
  // Above the others, out of the taskbar and the pager, and on every desktop (openbox says so by the desktop number).
  const auto states =
      desk.runTool("xprop", {"-id", std::to_string(cardWindow), "_NET_WM_STATE", "_NET_WM_DESKTOP"}).output;
  for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                            "_NET_WM_DESKTOP(CARDINAL) = 4294967295"}) {
    EXPECT_NE(states.find(state), std::string::npos) << states;
  }
  EXPECT_TRUE(mousepadHasKeyboard(accessibility, *editor, view)) << "showing the capsule took the keyboard";

  // Its buttons work when clicked, and a click does not take the keyboard either.
  ASSERT_TRUE(clickCentreOf(desk, *capsule.view().finishButton()));
  ASSERT_TRUE(runUntil([&] { return finishes == 1; })) << "the finish button did not answer an XTest click";
  ASSERT_TRUE(clickCentreOf(desk, *capsule.view().cancelButton()));
  ASSERT_TRUE(runUntil([&] { return cancels == 1; })) << "the cancel button did not answer an XTest click";
  runUntil([] { return false; }, 0.3);
  EXPECT_TRUE(mousepadHasKeyboard(accessibility, *editor, view)) << "a click on the capsule took the keyboard";

  // Without a compositor the capsule is cut to its card and goes at once when hidden.
  EXPECT_FALSE(card.isTranslucent());
  EXPECT_FALSE(card.mask().isEmpty());
  EXPECT_FALSE(card.mask().contains(QPoint(2, 2))) << "the glow margin is not cut away";
  EXPECT_TRUE(card.mask().contains(RecordingPanelView::cardRect().center().toPoint()));
  // Over mousepad's page: the margin shows the page as it was, the card is dark; no rectangle around it.
  const QPoint cardTopLeft = editorFrame.center() - QPoint(card.width() / 2, card.height() / 2);
  const QPoint cardCorner = cardTopLeft + QPoint(4, 4);
  const int page = screenBrightnessAt(desk, folder.path(), cardCorner);
  ASSERT_GE(page, kLight) << "mousepad's page is not where the card goes";
  capsule.window().setOrigin(platform::qt::fromQtPoint(cardTopLeft + QPoint(0, card.height())));
  runUntil([] { return false; }, 0.3);
  EXPECT_NEAR(screenBrightnessAt(desk, folder.path(), cardCorner), page, 3) << "the glow margin is drawn opaque";
  EXPECT_LE(screenBrightnessAt(desk, folder.path(), card.geometry().topLeft() + plainPartOfCard()), kDark);
  capsule.panel().isRecording = false;
  capsule.panel().reconcile();
  EXPECT_FALSE(card.isVisible());

  // The prompt at mousepad's text: above it, and clicks go through it to the text.
  auto* promptView = new NoTargetPromptView();
  platform::qt::QtPromptWindow prompt(
      promptView, {.plate = NoTargetPromptView::plateRect(), .plateRadius = design::radius::prompt});
  const QPoint promptTopLeft = editorFrame.center() - QPoint(NoTargetPromptView::kWidth / 2, 0);
  prompt.showAt(platform::qt::fromQtPoint(promptTopLeft + QPoint(0, NoTargetPromptView::kHeight)));
  const auto promptWindow = static_cast<WindowId>(prompt.window().winId());
  ASSERT_TRUE(runUntil([&] { return isAbove(desk, promptWindow, editor->windowId()); }))
      << "the prompt is not stacked above mousepad";
  EXPECT_TRUE(mousepadHasKeyboard(accessibility, *editor, view)) << "showing the prompt took the keyboard";
  const QPoint insidePrompt = promptTopLeft + QPoint(NoTargetPromptView::kWidth / 2, NoTargetPromptView::kHeight / 2);
  ASSERT_TRUE(desk.runTool("xdotool",
                           {"mousemove", "--sync", std::to_string(insidePrompt.x()), std::to_string(insidePrompt.y())})
                  .succeeded);
  const auto underPointer = desk.runTool("xdotool", {"getmouselocation", "--shell"}).output;
  EXPECT_EQ(underPointer.find("WINDOW=" + std::to_string(promptWindow)), std::string::npos)
      << "the pointer over the prompt is in the prompt's window, so clicks would not reach the field: " << underPointer;
  prompt.fadeOutAndHide(0.25);
  ASSERT_TRUE(runUntil([&] { return !prompt.window().isVisible(); }));

  // The HUD takes the keyboard when presented, and the user's next keys go to mousepad again once it is dismissed.
  platform::sqlite::SqliteDefaultsStore store(folder.path() / "defaults.sqlite");
  NotificationCenter notifications;
  SettingsManager settings(store, notifications, SettingsDefaults{"https://backend.invalid", "anon"});
  VxLog log(folder.path() / "vessio.log", clock, [](std::string_view) {});
  VoiceHistoryStore history(store, clock, log);
  VoiceVM vm(settings, levels);
  platform::qt::QtHUDWindow hud(
      new HUDView(vm, history, settings, nullptr),
      {.plate = QRectF(0, 0, HUDView::kWidth, HUDView::kHeight), .plateRadius = design::radius::hud});
  vm.activeTab.set(HUDTab::writing);
  hud.setOrigin(platform::ScreenPoint{40, 40});
  hud.present();
  const auto hudWindow = static_cast<WindowId>(hud.window().winId());
  ASSERT_TRUE(runUntil([&] { return desk.activeWindow() == hudWindow; })) << "the HUD did not take the keyboard";
  // Its keys stay with the HUD until the user clicks into one of its fields.
  runUntil([] { return false; }, 0.2);
  EXPECT_FALSE(hud.isEditingText());
  QPlainTextEdit* writingField = nullptr;
  for (auto* field : hud.window().findChildren<QPlainTextEdit*>()) {
    if (field->accessibleName() == QStringLiteral("Writing text") && field->isVisible()) writingField = field;
  }
  ASSERT_NE(writingField, nullptr);
  ASSERT_TRUE(clickCentreOf(desk, *writingField));
  EXPECT_TRUE(runUntil([&] { return hud.isEditingText(); })) << "a click into the HUD's field did not give it the keys";
  bool dismissed = false;
  hud.fadeOutAndHide(0.2, [&] { dismissed = true; });
  ASSERT_TRUE(runUntil([&] { return dismissed; }));
  ASSERT_TRUE(runUntil([&] { return mousepadHasKeyboard(accessibility, *editor, view); }))
      << "the keyboard did not go back to mousepad";
  ASSERT_TRUE(desk.typeText("typed after the HUD"));
  ASSERT_TRUE(desk.save(*editor, file));
  EXPECT_EQ(test::readFile(file), "Meeting notes\ntyped after the HUD");

  // With a compositor the capsule is translucent: its margin shows the page through its glow, and it fades out.
  test::ChildProcess compositor(test::ChildProcess::pathOf("xcompmgr"), {}, desk.environment(),
                                test::AccessibilityBus::removedVariables(),
                                test::ChildProcess::StandardOutput::discarded);
  ASSERT_TRUE(runUntil([] { return platform::qt::QtFloatingWindow::compositorRunning(); }));
  RecordingCapsuleWindow composited(levels, loop, clock, screens, mouse);
  auto& translucentCard = composited.window().window();
  EXPECT_TRUE(translucentCard.isTranslucent());
  EXPECT_TRUE(translucentCard.mask().isEmpty());
  composited.panel().isRecording = true;
  composited.panel().reconcile();
  composited.window().setOrigin(platform::qt::fromQtPoint(cardTopLeft + QPoint(0, card.height())));
  ASSERT_TRUE(runUntil([&] { return translucentCard.isVisible() && translucentCard.windowOpacity() == 1.0; }))
      << "the capsule did not fade in";
  runUntil([] { return false; }, 0.3);
  EXPECT_NEAR(screenBrightnessAt(desk, folder.path(), cardCorner), page, 3) << "the translucent margin is drawn opaque";
  EXPECT_LE(screenBrightnessAt(desk, folder.path(), translucentCard.geometry().topLeft() + plainPartOfCard()), kDark);
  composited.panel().isRecording = false;
  composited.panel().reconcile();
  EXPECT_TRUE(translucentCard.isVisible()) << "a translucent capsule fades out rather than vanishing";
  EXPECT_TRUE(runUntil([&] { return translucentCard.windowOpacity() < 1.0; }, 2));
  EXPECT_TRUE(runUntil([&] { return !translucentCard.isVisible(); }, 2));

  // The capsule of the real agent, as a screen reader finds it over the accessibility bus.
  test::ChildProcess shownCard(QUILLET_DICTATE_BINARY, {"--show-card", "30"}, desk.environment(),
                               test::AccessibilityBus::removedVariables(),
                               test::ChildProcess::StandardOutput::discarded);
  std::vector<NamedElement> found;
  runUntil(
      [&] {
        found = namedElementsOf(accessibility, accessibility.applicationElement(shownCard.pid()));
        return std::count_if(found.begin(), found.end(), [](const auto& e) { return e.role == "AXButton"; }) >= 2;
      },
      20);
  const auto has = [&](const NamedElement& wanted) {
    return std::find(found.begin(), found.end(), wanted) != found.end();
  };
  EXPECT_TRUE(has({"AXButton", "Finish", "Finish dictation — polish and insert"}));
  EXPECT_TRUE(has({"AXButton", "Cancel", "Cancel dictation (Esc)"}));
  EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const auto& e) { return e.title == "Listening…"; }));
}

}  // namespace
}  // namespace quillet::dictate
