// The field capsule of the real agent beside mousepad, with the real dictionary: a sentence typed with a doubled word
// and a misspelling is checked, both are underlined where AT-SPI says the words are drawn, and a click on the second
// underline puts the suggestion in place.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/AgentOnDesktop.h"
#include "tests/support/FileContents.h"

namespace quillet {
namespace {

using namespace std::chrono_literals;
using test::AgentOnDesktop;
using test::RealDesktop;

// What AT-SPI tells of mousepad's focused text: its length and caret, and where the asked ranges are drawn.
struct FocusedText {
  int characters = -1;
  int caret = -1;
  std::vector<RealDesktop::WindowFrame> ranges;
};

FocusedText readFocusedText(const RealDesktop& desk, const std::vector<int>& offsets) {
  std::vector<std::string> arguments{"focused-text", "mousepad"};
  for (const int offset : offsets) arguments.push_back(std::to_string(offset));
  std::istringstream answer(desk.probeAccessibility(arguments).output);
  FocusedText text;
  answer >> text.characters >> text.caret;
  for (RealDesktop::WindowFrame range; answer >> range.x >> range.y >> range.width >> range.height;) {
    text.ranges.push_back(range);
  }
  return text;
}

bool covers(const RealDesktop::WindowFrame& outer, const RealDesktop::WindowFrame& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

TEST(GrammarCapsuleDesktopTest, ADoubledWordAndAMisspellingInMousepadAreUnderlinedAndAClickFixesTheSecond) {
  AgentOnDesktop host("unused");
  auto& desk = host.desktop();
  host.writePreferences({{"floatingMic", true}, {"hotkey", {{"type", "shiftDouble"}}}});
  const auto file = host.folder() / "draft.txt";
  std::ofstream(file) << "";
  const auto editor = desk.launchMousepad(file);
  // A text area filling most of the screen is a document the capsule keeps out of; an editor window of a usual size
  // on this small screen leaves a field it sits beside.
  ASSERT_TRUE(desk.runTool("xdotool", {"windowsize", "--sync", std::to_string(editor->windowId()), "520", "250"})
                  .succeeded);

  ASSERT_TRUE(host.startAgent()) << host.agent().standardErrorText();
  auto& agent = host.agent();
  ASSERT_TRUE(agent.waitForStandardError("📚 grammar dictionary loaded: en_US", 20s)) << agent.standardErrorText();
  ASSERT_TRUE(agent.waitForStandardError("🔎 PILL SHOW ✅", 20s)) << agent.standardErrorText();
  ASSERT_TRUE(desk.waitUntil([&] { return desk.shownWindowsTitled("Quillet capsule").size() == 1; }, 10s))
      << "the capsule did not show beside mousepad's text\n"
      << agent.standardErrorText();

  const std::string sentence = "This is a a tset.";
  ASSERT_TRUE(desk.typeText(sentence));
  ASSERT_TRUE(agent.waitForStandardError("📝 grammar check: 2 issue(s)", 20s)) << agent.standardErrorText();

  // One underline window over both issues' words, where mousepad draws them: "a a" and "tset".
  std::vector<test::WindowId> underlines;
  ASSERT_TRUE(desk.waitUntil([&] { return (underlines = desk.shownWindowsTitled("Quillet underlines")).size() == 1; },
                             10s))
      << agent.standardErrorText();
  const auto window = desk.windowFrame(underlines.front());
  const auto text = readFocusedText(desk, {8, 11, 12, 16});
  ASSERT_EQ(text.characters, static_cast<int>(sentence.size()));
  ASSERT_EQ(text.ranges.size(), 2u);
  const auto& doubled = text.ranges[0];
  const auto& misspelt = text.ranges[1];
  ASSERT_GT(misspelt.width, 0);
  EXPECT_TRUE(covers(window, doubled) && covers(window, misspelt))
      << "window " << window.x << "," << window.y << " " << window.width << "x" << window.height;
  // Only the words and a small margin: not the field, not the screen.
  const int left = std::min(doubled.x, misspelt.x);
  const int right = std::max(doubled.x + doubled.width, misspelt.x + misspelt.width);
  EXPECT_LE(window.width, right - left + 2 * 4 + 2);
  EXPECT_LE(window.height, std::max(doubled.height, misspelt.height) + 2 * 4 + 2);

  // A click on the second underline, as a user's mouse makes it; the window lets it through to mousepad.
  ASSERT_TRUE(desk.runTool("xdotool", {"mousemove", "--sync", std::to_string(misspelt.x + misspelt.width / 2),
                                       std::to_string(misspelt.y + misspelt.height - 2), "click", "1"})
                  .succeeded);
  ASSERT_TRUE(agent.waitForStandardError("✅ inline fix applied range={12,4} \"tset\" -> \"test\"", 10s))
      << agent.standardErrorText();
  ASSERT_TRUE(agent.waitForStandardError("📝 grammar check: 1 issue(s)", 10s)) << agent.standardErrorText();
  ASSERT_TRUE(desk.save(*editor, file));
  EXPECT_EQ(test::readFile(file), "This is a a test.");
  // Only the changed letters were replaced: undoing never shows an empty document, and two steps of undo bring the
  // misspelling back. (Where the caret ends depends on whether mousepad or the agent handles the click first.)
  ASSERT_TRUE(desk.pressKeys("ctrl+z"));
  EXPECT_GT(readFocusedText(desk, {}).characters, 10);
  ASSERT_TRUE(desk.pressKeys("ctrl+z"));
  ASSERT_TRUE(desk.save(*editor, file));
  EXPECT_EQ(test::readFile(file), sentence);

  agent.sendSignal(SIGTERM);
  EXPECT_EQ(AgentOnDesktop::exitStatus(agent.waitForExit(10s)), 0);
}

}  // namespace
}  // namespace quillet
