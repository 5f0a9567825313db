// The field capsule on virtual time: where it sits beside a field, its click and drag, when the field is checked, and
// how a fix reaches the field.
#include "quillet-dictate/overlay/IndicatorPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/fake/FakeFloatingPanel.h"
#include "platform/fake/FakeMouseLocation.h"
#include "platform/fake/FakeScreens.h"
#include "platform/fake/FakeSpellChecker.h"
#include "platform/fake/FakeUnderlineWindow.h"
#include "platform/fake/MemoryDefaultsStore.h"
#include "platform/fake/VirtualMainLoop.h"
#include "quillet-dictate/grammar/GrammarChecker.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/unit/dictate/ClickMonitorMaker.h"
#include "tests/unit/dictate/ScriptedField.h"

namespace quillet::dictate {
namespace {

using platform::AXTextRange;
using platform::ScreenPoint;
using platform::ScreenRect;

class IndicatorPanelTest : public ::testing::Test {
 protected:
  IndicatorPanelTest() {
    screens.attached = {{.frame = {0, 0, 1440, 900}, .visibleFrame = {0, 0, 1440, 875}}};
    dictionary.misspell("tset", {"test", "set"});
    settings.grammarEnabled.set(true);
    settings.checkTrigger.set(CheckTrigger::onPause500ms);
    indicator.useChecker(std::make_shared<HarperBridge>(std::shared_ptr<GrammarChecker>(&checker, [](auto*) {})));
    indicator.onVoiceRequested = [this] { ++voiceRequests; };
  }

  // The field focused and the capsule shown beside it, as the agent does on a focus change.
  void focus(const ScreenRect& frame = {200, 400, 500, 120}) {
    field.frame = frame;
    indicator.syncFocusedElement(field.element, frame);
    panel.orderFront();
    indicator.positionBadge(frame);
  }

  // How many checks have answered so far.
  [[nodiscard]] int answers() const {
    const auto messages = captured.messages();
    return static_cast<int>(std::count_if(messages.begin(), messages.end(), [](const std::string& message) {
      return message.starts_with("📝 grammar check: ");
    }));
  }

  // Runs the main loop until `count` checks in all have answered.
  [[nodiscard]] bool waitForAnswers(int count) {
    return loop.runUntil([this, count] { return answers() >= count; });
  }

  [[nodiscard]] std::vector<std::string> originals() const {
    std::vector<std::string> found;
    for (const auto& error : indicator.vm().errors.get()) found.push_back(error.original);
    return found;
  }

  [[nodiscard]] bool logged(const std::string& message) const {
    const auto messages = captured.messages();
    return std::find(messages.begin(), messages.end(), message) != messages.end();
  }

  platform::fake::VirtualMainLoop loop;
  quillet::test::TemporaryDirectory folder;
  quillet::test::CapturedLog captured;
  VxLog log{folder.path() / "vessio.log", loop, captured.mirror()};
  platform::fake::FakeFloatingPanel panel;
  platform::fake::FakeUnderlineWindow underlineWindow;
  platform::fake::FakeScreens screens;
  platform::fake::FakeMouseLocation mouse;
  platform::fake::MemoryDefaultsStore store;
  NotificationCenter notifications;
  SettingsManager settings{store, notifications};
  platform::fake::FakeSpellChecker dictionary;
  GrammarChecker checker{dictionary, store};
  test::ScriptedField field;
  WorkerPool workers{loop, 1};
  test::ClickMonitorMaker clicks{loop};
  IndicatorPanel indicator{
      panel, underlineWindow,
      IndicatorPanel::Services{field.access, screens, mouse, clicks.factory(), settings, workers, loop, log}};
  int voiceRequests = 0;
};

TEST_F(IndicatorPanelTest, TheCapsuleSitsBesideTheFieldInsideTheUsableScreen) {
  struct Case {
    const char* what;
    const char* bundleId;
    ScreenRect field;
    ScreenPoint origin;
  };
  const Case cases[] = {
      {"a browser's one-line field: inside it, centred", "com.google.Chrome", {200, 400, 300, 60}, {328, 405}},
      {"a browser's low field: 4 points up from its bottom", "org.mozilla.firefox", {200, 400, 300, 40}, {328, 404}},
      {"the same field elsewhere: just above it", "org.xfce.mousepad", {200, 400, 300, 60}, {328, 466}},
      {"a narrow browser field: above it", "com.google.Chrome", {200, 400, 190, 40}, {218, 446}},
      {"a tall field: inside its top right corner", "org.xfce.mousepad", {200, 400, 300, 120}, {328, 462}},
      {"at the right edge of the screen", "org.xfce.mousepad", {1300, 400, 300, 60}, {1268, 466}},
      {"at the top of the usable area", "org.xfce.mousepad", {200, 850, 300, 30}, {328, 817}},
      {"beyond every screen: on the first one", "org.xfce.mousepad", {3000, -400, 300, 30}, {1268, 8}},
  };
  for (const auto& c : cases) {
    field.bundleId = c.bundleId;
    panel.setOrigin({-1000, -1000});
    indicator.syncFocusedElement(field.element, c.field);
    indicator.positionBadge(c.field);
    EXPECT_EQ(panel.placedAt, c.origin) << c.what;
    EXPECT_EQ(indicator.currentBundleID(), c.bundleId);
  }

  screens.attached.clear();
  indicator.positionBadge({200, 400, 300, 60});
  EXPECT_EQ(panel.placedAt, (ScreenPoint{336, 466})) << "without a screen: over the field's right end";

  field.bundleId.clear();
  indicator.syncFocusedElement(field.element, {1, 2, 3, 4});
  EXPECT_EQ(indicator.currentBundleID(), "unknown");
  EXPECT_EQ(indicator.lastFieldFrame(), (ScreenRect{1, 2, 3, 4}));
}

TEST_F(IndicatorPanelTest, TheCapsuleStaysWhenAlmostInPlaceOrUnderThePointer) {
  const ScreenRect fieldFrame{200, 400, 300, 60};
  indicator.positionBadge(fieldFrame);
  ASSERT_EQ(panel.placedAt, (ScreenPoint{328, 466}));

  panel.setOrigin({333, 461});
  indicator.positionBadge(fieldFrame);
  EXPECT_EQ(panel.placedAt, (ScreenPoint{333, 461})) << "5 points off in both directions is close enough";

  // The pointer rests on the capsule while a field nearby takes the focus.
  mouse.location = ScreenPoint{340, 470};
  indicator.positionBadge({200, 300, 300, 60});
  EXPECT_EQ(panel.placedAt, (ScreenPoint{333, 461}));
  mouse.location = ScreenPoint{340, 400};
  indicator.positionBadge({200, 300, 300, 60});
  EXPECT_EQ(panel.placedAt, (ScreenPoint{328, 366}));
}

TEST_F(IndicatorPanelTest, APressThatHardlyMovesStartsDictationAndALongerOneOnlyMovesTheCapsule) {
  panel.setOrigin({300, 300});
  auto& gesture = indicator.gesture();
  gesture.changed(1, 2);
  gesture.changed(2, 1);
  gesture.ended(2, 1);
  EXPECT_EQ(voiceRequests, 1) << "3 points in all is a click";
  EXPECT_EQ(panel.placedAt, (ScreenPoint{302, 299})) << "the pointer's y grows downwards, the screen's upwards";
  EXPECT_TRUE(logged("🖱️ CLICK pill → start dictation"));
  EXPECT_TRUE(logged("🎤 mic TAPPED → opening voice HUD"));

  gesture.changed(3, 0);
  gesture.changed(5, -2);
  gesture.ended(5, -2);
  EXPECT_EQ(voiceRequests, 1) << "5 points is a drag";
  EXPECT_EQ(panel.placedAt, (ScreenPoint{307, 301}));

  // The next gesture starts from nothing again.
  gesture.changed(0, 1);
  gesture.ended(0, 1);
  EXPECT_EQ(panel.placedAt, (ScreenPoint{307, 300}));
  EXPECT_EQ(voiceRequests, 2);
}

TEST_F(IndicatorPanelTest, TheFieldIsCheckedOnceTheUserPausesForTheChosenTime) {
  focus();
  struct Case {
    CheckTrigger trigger;
    double delay;
  };
  const Case cases[] = {{CheckTrigger::onPause500ms, 0.5},
                        {CheckTrigger::onPause800ms, 0.8},
                        {CheckTrigger::onPause2s, 2},
                        {CheckTrigger::onPause5s, 5}};
  int expected = 0;
  for (const auto& c : cases) {
    settings.checkTrigger.set(c.trigger);
    indicator.scheduleGrammarCheck("A tset sentence.");
    loop.advance(c.delay - 0.01);
    EXPECT_EQ(answers(), expected) << c.delay;
    loop.advance(0.01);
    ASSERT_TRUE(waitForAnswers(++expected)) << c.delay;
  }
  EXPECT_EQ(originals(), (std::vector<std::string>{"tset"}));
  EXPECT_EQ(indicator.vm().state.get(), CheckState::hasErrors);

  // A burst of typing: each edit restarts the wait and only the last text is checked.
  settings.checkTrigger.set(CheckTrigger::onPause500ms);
  indicator.scheduleGrammarCheck("Fine.");
  loop.advance(0.3);
  indicator.scheduleGrammarCheck("Fine tset");
  loop.advance(0.3);
  indicator.scheduleGrammarCheck("Fine words.");
  loop.advance(0.49);
  EXPECT_EQ(answers(), expected);
  loop.advance(0.01);
  ASSERT_TRUE(waitForAnswers(++expected));
  loop.advance(10);
  loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(answers(), expected) << "the earlier texts were never checked";
  EXPECT_EQ(indicator.vm().state.get(), CheckState::clean);
}

TEST_F(IndicatorPanelTest, NoCheckStartsWhenChecksAreOffOrManual) {
  focus();
  settings.checkTrigger.set(CheckTrigger::manual);
  indicator.scheduleGrammarCheck("A tset sentence.");
  settings.checkTrigger.set(CheckTrigger::onPause500ms);
  settings.grammarEnabled.set(false);
  indicator.scheduleGrammarCheck("A tset sentence.");
  loop.advance(10);
  loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(answers(), 0);
  EXPECT_EQ(indicator.vm().state.get(), CheckState::idle);
}

TEST_F(IndicatorPanelTest, ACheckShowsItsIssuesAsUnderlinesAndACleanOneHidesThem) {
  focus();
  field.text = "ab";
  indicator.runCheck();
  loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(answers(), 0) << "two characters are not checked";
  EXPECT_EQ(indicator.vm().state.get(), CheckState::idle);

  field.text = "This is a a tset.";
  indicator.runCheck();
  ASSERT_TRUE(waitForAnswers(1));
  EXPECT_EQ(originals(), (std::vector<std::string>{"a a", "tset"}));
  EXPECT_EQ(indicator.vm().state.get(), CheckState::hasErrors);
  EXPECT_TRUE(underlineWindow.visible);
  EXPECT_EQ(indicator.underlines().hitTargets().size(), 2u);

  indicator.runCheck("abc");
  ASSERT_TRUE(waitForAnswers(2)) << "three characters are checked";
  EXPECT_EQ(indicator.vm().state.get(), CheckState::clean);
  EXPECT_FALSE(underlineWindow.visible);

  // A chat application's field keeps its issues in the model but draws no word underlines.
  field.simpleDecoration = true;
  indicator.runCheck("A tset.");
  ASSERT_TRUE(waitForAnswers(3));
  EXPECT_EQ(indicator.vm().state.get(), CheckState::hasErrors);
  EXPECT_TRUE(indicator.vm().usesSimpleDecoration.get());
  EXPECT_FALSE(underlineWindow.visible);
}

TEST_F(IndicatorPanelTest, AnAnswerOvertakenByANewerCheckIsDropped) {
  focus();
  indicator.runCheck("A tset here.");
  indicator.runCheck("All fine here.");
  ASSERT_TRUE(loop.runUntil([this] { return indicator.vm().state.get() != CheckState::idle; }));
  loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(answers(), 1);
  EXPECT_EQ(indicator.vm().state.get(), CheckState::clean);
  EXPECT_TRUE(originals().empty());
}

TEST_F(IndicatorPanelTest, AClickedUnderlineFixesThatOccurrenceOnlyWhileItsWordsAreStillThere) {
  focus();
  field.text = "One tset, two tset.";
  indicator.runCheck();
  ASSERT_TRUE(waitForAnswers(1));
  ASSERT_EQ(indicator.underlines().hitTargets().size(), 2u) << "one issue, underlined in both places";

  std::vector<CheckState> states;
  const auto stateChanges =
      indicator.vm().state.observe([&states](const CheckState& state) { states.push_back(state); });

  // A click on the second underline.
  const auto second = indicator.underlines().hitTargets()[1];
  mouse.location = ScreenPoint{second.rect.midX(), second.rect.midY()};
  clicks.latest->click();
  ASSERT_TRUE(waitForAnswers(2)) << "the fixed text is checked again";
  EXPECT_EQ(field.writes, (std::vector<std::string>{"One tset, two test."}));
  EXPECT_TRUE(logged("✅ inline fix applied range={14,4} \"tset\" -> \"test\""));
  EXPECT_EQ(states, (std::vector<CheckState>{CheckState::checking, CheckState::hasErrors}));
  EXPECT_EQ(indicator.underlines().hitTargets().size(), 1u);

  // The user typed before the click: the words at the range are no longer the issue's.
  field.text = "Now tset, two test.";
  indicator.applyInlineFix(indicator.vm().errors.get().front(), {0, 4});
  EXPECT_EQ(field.writes.size(), 1u) << "nothing written over the user's words";
  EXPECT_TRUE(logged("↩️ inline fix skipped: the text at range={0,4} is no longer \"tset\""));
  ASSERT_TRUE(waitForAnswers(3));

  // A range the text cannot hold fixes every occurrence instead.
  const auto error = indicator.vm().errors.get().front();
  field.text = "tset and tset";
  indicator.applyInlineFix(error, {40, 4});
  EXPECT_EQ(field.writes.back(), "test and test");
  EXPECT_TRUE(indicator.vm().errors.get().empty());
  // Also one whose end lies beyond any number.
  field.text = "tset or tset";
  indicator.applyInlineFix(error, {std::numeric_limits<std::int64_t>::max() - 1, 4});
  EXPECT_EQ(field.writes.back(), "test or test");
}

TEST_F(IndicatorPanelTest, AFixTheApplicationRefusesIsLoggedAndTheFieldIsCheckedAsItIs) {
  focus();
  field.text = "A tset.";
  indicator.runCheck();
  ASSERT_TRUE(waitForAnswers(1));
  field.refuseWrites = true;
  indicator.applyInlineFix(indicator.vm().errors.get().front(), {2, 4});
  EXPECT_TRUE(logged("⚠️ inline fix not written: the application refused the text"));
  ASSERT_TRUE(waitForAnswers(2));
  EXPECT_EQ(originals(), (std::vector<std::string>{"tset"})) << "what the field really holds";
}

TEST_F(IndicatorPanelTest, ARightClickedMisspellingJoinsTheUsersDictionary) {
  focus();
  field.text = "A tset, a tset.";
  indicator.runCheck();
  ASSERT_TRUE(waitForAnswers(1));
  const auto target = indicator.underlines().hitTargets().front();
  mouse.location = ScreenPoint{target.rect.midX(), target.rect.midY()};
  clicks.latest->click(platform::MouseButton::right);
  loop.runPending();
  EXPECT_TRUE(logged("📖 added to the dictionary: \"tset\""));
  ASSERT_TRUE(waitForAnswers(2));
  EXPECT_TRUE(originals().empty());
  EXPECT_TRUE(field.writes.empty()) << "the text stays as written";
  EXPECT_FALSE(underlineWindow.visible);
}

TEST_F(IndicatorPanelTest, DetachingForgetsTheFieldButKeepsTheLastIssuesAndHidingKeepsTheField) {
  focus();
  field.text = "A tset.";
  indicator.runCheck();
  ASSERT_TRUE(waitForAnswers(1));
  ASSERT_TRUE(underlineWindow.visible);

  indicator.hideCapsule();
  EXPECT_FALSE(panel.visible);
  EXPECT_FALSE(underlineWindow.visible);
  EXPECT_EQ(indicator.activeElement(), field.element);

  // A check pending when the capsule hides still runs, on the text it was given.
  panel.orderFront();
  indicator.scheduleGrammarCheck("Another tset.");
  indicator.detach();
  EXPECT_TRUE(indicator.activeElement().isNone());
  EXPECT_EQ(indicator.vm().activeElement, field.element);
  EXPECT_EQ(originals(), (std::vector<std::string>{"tset"}));
  loop.advance(0.5);
  ASSERT_TRUE(waitForAnswers(2));
  EXPECT_FALSE(underlineWindow.visible) << "without a field nothing is drawn";
  indicator.applyInlineFix(indicator.vm().errors.get().front(), {8, 4});
  EXPECT_TRUE(field.writes.empty());
}

TEST(GrammarVMTest, AFixReplacesEveryOccurrenceAndFixAllWritesOnce) {
  platform::fake::VirtualMainLoop loop;
  quillet::test::TemporaryDirectory folder;
  quillet::test::CapturedLog captured;
  VxLog log{folder.path() / "vessio.log", loop, captured.mirror()};
  test::ScriptedField field;
  GrammarVM vm(field.access, log);
  int changes = 0;
  vm.onErrorsChanged = [&changes] { ++changes; };
  const GrammarError teh{"1", "teh", "the", "spelling", ""};
  const GrammarError spaces{"2", "a  b", "a b", "spacing", ""};

  vm.fix(teh);
  EXPECT_EQ(changes, 0) << "without a field nothing happens";

  vm.activeElement = field.element;
  field.text = "teh cat and teh tehran a  b";
  vm.errors.set({teh, spaces});
  vm.state.set(CheckState::hasErrors);
  vm.fix(teh);
  EXPECT_EQ(field.writes, (std::vector<std::string>{"the cat and the theran a  b"}));
  EXPECT_EQ(vm.errors.get(), (std::vector<GrammarError>{spaces}));
  EXPECT_EQ(vm.state.get(), CheckState::hasErrors);
  EXPECT_EQ(changes, 1);

  // An issue whose words are gone changes nothing in the field.
  vm.fix(teh);
  EXPECT_EQ(field.writes.size(), 1u);

  field.text = "teh a  b";
  vm.errors.set({teh, spaces});
  vm.fixAll();
  EXPECT_EQ(field.writes.back(), "the a b");
  EXPECT_EQ(field.writes.size(), 2u);
  EXPECT_TRUE(vm.errors.get().empty());
  EXPECT_EQ(vm.state.get(), CheckState::clean);

  field.text = "teh";
  field.refuseWrites = true;
  vm.errors.set({teh});
  vm.fix(teh);
  EXPECT_EQ(captured.messages().back(), "⚠️ fix not written: the application refused the text");
  EXPECT_EQ(replacingEvery("aaa", "aa", "a"), "aa") << "occurrences do not overlap";
  EXPECT_EQ(replacingEvery("abc", "", "x"), "abc");
}

}  // namespace
}  // namespace quillet::dictate
