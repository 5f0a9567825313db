// The underlines over another application's field: what is drawn where, what a click hits, and the fallback.
#include "quillet-dictate/overlay/UnderlineOverlay.h"

#include <gtest/gtest.h>

#include "platform/fake/FakeMouseLocation.h"
#include "platform/fake/FakeScreens.h"
#include "platform/fake/FakeUnderlineWindow.h"
#include "platform/fake/VirtualMainLoop.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/unit/dictate/ClickMonitorMaker.h"
#include "tests/unit/dictate/ScriptedField.h"

namespace quillet::dictate {
namespace {

using platform::AXTextRange;
using platform::ScreenRect;

GrammarError issue(std::string original, std::string corrected, std::string type = "spelling") {
  static int next = 0;
  return GrammarError{"id-" + std::to_string(++next), std::move(original), std::move(corrected), std::move(type), ""};
}

class UnderlineOverlayTest : public ::testing::Test {
 protected:
  UnderlineOverlayTest() {
    screens.attached = {{.frame = {0, 0, 1920, 1080}, .visibleFrame = {0, 0, 1920, 1050}}};
    overlay.onUnderlineTapped = [this](const GrammarError& error, AXTextRange range) {
      taps.push_back({error.original, range});
    };
    overlay.onUnderlineSecondaryTapped = [this](const GrammarError& error, AXTextRange range) {
      secondaryTaps.push_back({error.original, range});
    };
  }

  // A left click with the pointer at (x, y), delivered as the desktop delivers it.
  void clickAt(double x, double y, platform::MouseButton button = platform::MouseButton::left) {
    mouse.location = platform::ScreenPoint{x, y};
    ASSERT_NE(monitors.latest, nullptr) << "no click watcher";
    monitors.latest->click(button);
    loop.runPending();
  }

  struct Tap {
    std::string original;
    AXTextRange range;
    friend bool operator==(const Tap&, const Tap&) = default;
  };

  platform::fake::VirtualMainLoop loop;
  quillet::test::TemporaryDirectory folder;
  quillet::test::CapturedLog captured;
  VxLog log{folder.path() / "vessio.log", loop, captured.mirror()};
  platform::fake::FakeUnderlineWindow window;
  platform::fake::FakeScreens screens;
  platform::fake::FakeMouseLocation mouse;
  test::ScriptedField field;
  test::ClickMonitorMaker monitors{loop};
  UnderlineOverlay overlay{{window, field.access, screens, mouse, monitors.factory(), log}};
  std::vector<Tap> taps;
  std::vector<Tap> secondaryTaps;
};

TEST_F(UnderlineOverlayTest, EveryOccurrenceGetsItsOwnUnderlineInTheColourOfItsKind) {
  field.text = "teh cat, teh dog, teh end. Its raining";
  overlay.draw({issue("teh", "the"), issue("Its", "It's", "style")}, field.element);

  const auto& targets = overlay.hitTargets();
  ASSERT_EQ(targets.size(), 4u);
  EXPECT_EQ(targets[0].range, (AXTextRange{0, 3}));
  EXPECT_EQ(targets[1].range, (AXTextRange{9, 3}));
  EXPECT_EQ(targets[2].range, (AXTextRange{18, 3}));
  EXPECT_EQ(targets[3].range, (AXTextRange{27, 3}));
  EXPECT_EQ(targets[1].rect, *field.bounds({9, 3})) << "the target is the words' own screen rectangle";

  // One window over the words and 4 points more on every side; each line 1 point below its words.
  const auto words = *field.bounds({0, 30});
  EXPECT_EQ(window.frame, words.grownBy(4, 4));
  EXPECT_TRUE(window.visible);
  ASSERT_EQ(window.strokes.size(), 4u);
  EXPECT_EQ(window.strokes[0], (platform::UnderlineStroke{4, 4 + 3 * 8, 3, UnderlineOverlay::kGrammarColour, 2}));
  EXPECT_EQ(window.strokes[3].colour, UnderlineOverlay::kOtherColour) << "a style remark is purple";
  EXPECT_EQ(UnderlineOverlay::colourFor("grammar"), UnderlineOverlay::kGrammarColour);
  EXPECT_TRUE(overlay.isWatchingClicks());
}

TEST_F(UnderlineOverlayTest, RangesCountUtf16UnitsAndWordsOnTwoLinesShareOneWindow) {
  // The emoji is two UTF-16 units, the accented letter one.
  field.text = "😀 café tset\nsecond line tset";
  field.bounds = [this](AXTextRange range) -> std::optional<ScreenRect> {
    const double line = range.location > 12 ? 1 : 0;
    return ScreenRect{field.frame.x + 10 + static_cast<double>(range.location % 13) * 8,
                      field.frame.maxY() - 20 - line * 20, static_cast<double>(range.length) * 8, 16};
  };
  overlay.draw({issue("tset", "test")}, field.element);

  ASSERT_EQ(overlay.hitTargets().size(), 2u);
  EXPECT_EQ(overlay.hitTargets()[0].range, (AXTextRange{8, 4}));
  EXPECT_EQ(overlay.hitTargets()[1].range, (AXTextRange{25, 4}));
  ASSERT_TRUE(window.frame);
  EXPECT_EQ(*window.frame, overlay.hitTargets()[0].rect.united(overlay.hitTargets()[1].rect).grownBy(4, 4));
}

TEST_F(UnderlineOverlayTest, AClickHitsAnUnderlineWithinThreePointsBesideAndSevenAboveOrBelow) {
  field.text = "a tset here";
  overlay.draw({issue("tset", "test")}, field.element);
  const ScreenRect word = overlay.hitTargets().front().rect;

  struct Case {
    const char* where;
    double x;
    double y;
    bool hits;
  };
  const Case cases[] = {
      {"on the word", word.midX(), word.midY(), true},
      {"6 points below", word.midX(), word.minY() - 6, true},
      {"8 points below", word.midX(), word.minY() - 8, false},
      {"6 points above", word.midX(), word.maxY() + 6, true},
      {"2 points after its end", word.maxX() + 2, word.midY(), true},
      {"4 points after its end", word.maxX() + 4, word.midY(), false},
      {"4 points before its start", word.minX() - 4, word.midY(), false},
  };
  for (const auto& c : cases) {
    taps.clear();
    clickAt(c.x, c.y);
    EXPECT_EQ(taps.size(), c.hits ? 1u : 0u) << c.where;
  }
  EXPECT_EQ(captured.messages().back(), "🖱️ underline tap range={2,4} original=\"tset\"");

  taps.clear();
  clickAt(word.midX(), word.midY(), platform::MouseButton::right);
  EXPECT_TRUE(taps.empty()) << "a right click is not a fix";
  EXPECT_EQ(secondaryTaps, (std::vector<Tap>{{"tset", {2, 4}}}));
}

TEST_F(UnderlineOverlayTest, TheFirstTargetDrawnWinsWhereTwoOverlap) {
  field.text = "an apple a day";
  overlay.draw({issue("an apple", "an Apple", "grammar"), issue("apple", "Apple", "style")}, field.element);
  const auto& apple = overlay.hitTargets()[1].rect;
  clickAt(apple.midX(), apple.midY());
  EXPECT_EQ(taps, (std::vector<Tap>{{"an apple", {0, 8}}}));
}

TEST_F(UnderlineOverlayTest, HidingForgetsEverythingAndClicksAfterwardsDoNothing) {
  field.text = "a tset here";
  overlay.draw({issue("tset", "test")}, field.element);
  const ScreenRect word = overlay.hitTargets().front().rect;
  overlay.hide();
  EXPECT_FALSE(window.visible);
  EXPECT_TRUE(window.strokes.empty());
  EXPECT_TRUE(overlay.hitTargets().empty());
  EXPECT_FALSE(overlay.isWatchingClicks());

  // A draw shows a new watcher; one made per time the underlines become clickable, not per draw.
  overlay.draw({issue("tset", "test")}, field.element);
  overlay.draw({issue("tset", "test")}, field.element);
  EXPECT_EQ(monitors.count, 2);
  EXPECT_TRUE(monitors.latest->started());

  // A click that arrives while the window is hidden is the application's alone.
  window.visible = false;
  clickAt(word.midX(), word.midY());
  EXPECT_TRUE(taps.empty());
}

TEST_F(UnderlineOverlayTest, WordsThatCannotBeLocatedGetOneUnderlineAlongTheWholeFieldThatCannotBeClicked) {
  field.text = "a tset and a tset";
  int asked = 0;
  field.bounds = [&asked](AXTextRange range) -> std::optional<ScreenRect> {
    ++asked;
    if (range.location == 2) return std::nullopt;
    return ScreenRect{5000, 5000, 32, 16};  // beyond every screen
  };
  overlay.draw({issue("tset", "test")}, field.element);

  EXPECT_EQ(asked, 2) << "one geometry query per occurrence";
  EXPECT_TRUE(overlay.hitTargets().empty());
  EXPECT_FALSE(overlay.isWatchingClicks());
  EXPECT_EQ(window.frame, (ScreenRect{106, 500, 388, 120}));
  EXPECT_EQ(window.strokes, (std::vector<platform::UnderlineStroke>{{0, 388, 1, UnderlineOverlay::kGrammarColour, 2}}));
  EXPECT_TRUE(window.visible);
  const auto messages = captured.messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "🔻 overlay: 0 ok, 1 unreachable, 1 off-screen"),
            messages.end());
  EXPECT_EQ(messages.back(), "🩹 overlay fallback: field-level underline drawn frame=388x120@106,500");
}

TEST_F(UnderlineOverlayTest, AChatFieldGetsOnlyTheFieldUnderlineAndAnEmptyFieldHidesEverything) {
  field.text = "a tset here";
  field.simpleDecoration = true;
  overlay.draw({issue("tset", "test", "style")}, field.element);
  EXPECT_TRUE(overlay.hitTargets().empty());
  ASSERT_EQ(window.strokes.size(), 1u);
  EXPECT_EQ(window.strokes[0].colour, UnderlineOverlay::kOtherColour) << "the first issue's colour";
  EXPECT_EQ(captured.messages().front(), "🧩 simple chat decoration mode active");

  // A field too small for a line shows nothing.
  field.frame = {100, 500, 400, 8};
  overlay.draw({issue("tset", "test")}, field.element);
  EXPECT_FALSE(window.visible);

  field.simpleDecoration = false;
  field.frame = {100, 500, 400, 120};
  overlay.draw({issue("tset", "test")}, field.element);
  ASSERT_TRUE(window.visible);
  field.text.clear();
  overlay.draw({issue("tset", "test")}, field.element);
  EXPECT_FALSE(window.visible);
  EXPECT_TRUE(overlay.hitTargets().empty());
  EXPECT_FALSE(overlay.isWatchingClicks());
}

TEST_F(UnderlineOverlayTest, AnIssueWhoseWordsAreGoneIsNotDrawn) {
  field.text = "all fine now";
  overlay.draw({issue("tset", "test"), issue("", "x")}, field.element);
  EXPECT_TRUE(overlay.hitTargets().empty());
  // Nothing to locate is nothing unreachable: no count is logged, the field line shows the check found something.
  for (const auto& message : captured.messages()) EXPECT_EQ(message.find("🔻"), std::string::npos) << message;
  EXPECT_EQ(window.strokes.size(), 1u);
}

}  // namespace
}  // namespace quillet::dictate
