// The agent as a host runs it, on a desktop nobody here wrote: the shortcut is pressed with XTest around speech
// played into a virtual microphone; the text must arrive at mousepad's caret and in xterm, and the host must hear
// the microphone state on standard output.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/linux/sqlite/SqliteDefaultsStore.h"
#include "tests/support/AgentOnDesktop.h"
#include "tests/support/FileContents.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;
using test::AgentOnDesktop;

const std::string kSpoken = "the quick brown fox jumps over the lazy dog";
const std::string kInserted = "The quick brown fox jumps over the lazy dog ";

// A file of the user's open in mousepad with the caret at its end, as the host prefers the combination.
struct OpenFile {
  fs::path path;
  std::unique_ptr<test::DesktopApplication> editor;
};

OpenFile openInMousepad(AgentOnDesktop& host, const std::string& name, const std::string& text) {
  host.writePreferences(AgentOnDesktop::combinationPreferences());
  OpenFile file{host.folder() / name, nullptr};
  std::ofstream(file.path) << text;
  file.editor = host.desktop().launchMousepad(file.path);
  if (!host.desktop().pressKeys("ctrl+End")) throw std::runtime_error("the caret could not be moved in mousepad");
  return file;
}

bool pressShiftTwice(test::RealDesktop& desktop) {
  return desktop.runTool("xdotool", {"key", "--delay", "120", "Shift_L", "Shift_L"}).succeeded;
}

TEST(AgentAcceptanceTest, TheShortcutAroundSpeechTypesIntoMousepadAndXtermAndTheHostHearsTheMicrophone) {
  AgentOnDesktop host(kSpoken);
  auto& desk = host.desktop();
  const auto [file, editor] = openInMousepad(host, "minutes.txt", "Dear team, ");

  ASSERT_TRUE(host.startAgent()) << host.agent().standardErrorText();
  auto& agent = host.agent();
  EXPECT_EQ(agent.standardOutputText(), "{\"qlm_mic\":false}\n");
  ASSERT_TRUE(agent.waitForStandardError(
      "⚙️ dictate-prefs loaded: floatingMic=false hotkey=combo(keyCode: 2, modifiers: [command, shift])"))
      << agent.standardErrorText();
  ASSERT_TRUE(agent.waitForStandardError("🟢 Monitor starting", std::chrono::seconds(20)))
      << agent.standardErrorText();
  ASSERT_TRUE(agent.waitForStandardError("👉 focus app=", std::chrono::seconds(20))) << agent.standardErrorText();

  ASSERT_TRUE(host.dictate([&] { return host.pressCombination(); })) << agent.standardErrorText();
  EXPECT_EQ(agent.standardOutputText(), host.expectedOutput());
  ASSERT_TRUE(desk.save(*editor, file));
  EXPECT_EQ(test::readFile(file), "Dear team, " + kInserted) << agent.standardErrorText();

  // The host switches to two taps of Shift; the next dictation follows the new shortcut.
  host.writePreferences({{"floatingMic", false}, {"hotkey", {{"type", "shiftDouble"}}}});
  ASSERT_TRUE(agent.waitForStandardError("⚙️ dictate-prefs loaded: floatingMic=false hotkey=shiftDouble"));
  ASSERT_TRUE(desk.activate(*editor));
  ASSERT_TRUE(host.dictate([&] { return pressShiftTwice(desk); })) << agent.standardErrorText();
  EXPECT_EQ(agent.standardOutputText(), host.expectedOutput());
  ASSERT_TRUE(desk.save(*editor, file));
  EXPECT_EQ(test::readFile(file), "Dear team, " + kInserted + kInserted) << agent.standardErrorText();

  // A terminal without an accessibility tree: the text is pasted into it.
  const auto typed = host.folder() / "typed.txt";
  const auto terminal = desk.launchXterm("cat > '" + typed.string() + "'");
  ASSERT_TRUE(desk.waitUntil([&] { return fs::exists(typed); }, std::chrono::seconds(10)));
  ASSERT_TRUE(agent.waitForStandardError("🪟 no accessibility tree", std::chrono::seconds(10)))
      << agent.standardErrorText();
  ASSERT_TRUE(host.dictate([&] { return pressShiftTwice(desk); })) << agent.standardErrorText();
  // cat hands the line over when the user ends it; the paste follows the end of the work by a moment.
  EXPECT_TRUE(desk.waitUntil(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        desk.pressKeys("Return");
        return test::readFile(typed).find(kInserted) != std::string::npos;
      },
      std::chrono::seconds(10)))
      << test::readFile(typed) << agent.standardErrorText();

  // Every inserted text is in the history the host reads.
  {
    platform::sqlite::SqliteDefaultsStore store(host.configFolder() / "Quillet" / "defaults.sqlite");
    const auto stored = store.dataValue("vantix.voiceHistory.v1");
    ASSERT_TRUE(stored.has_value());
    const std::string history(stored->begin(), stored->end());
    EXPECT_NE(history.find("The quick brown fox jumps over the lazy dog"), std::string::npos) << history;
  }

  // Started again, the agent does not run twice: the running one opens its HUD, which takes the keyboard.
  test::ChildProcess again(QUILLET_DICTATE_BINARY, {}, host.agentEnvironment(), AgentOnDesktop::removedVariables(),
                           test::ChildProcess::StandardOutput::discarded);
  EXPECT_EQ(AgentOnDesktop::exitStatus(again.waitForExit(std::chrono::seconds(10))), 0);
  EXPECT_TRUE(desk.waitUntil(
      [&] {
        const auto active = desk.activeWindow();
        if (!active) return false;
        const auto agentWindows = desk.windowsOf(agent.pid());
        return std::find(agentWindows.begin(), agentWindows.end(), *active) != agentWindows.end();
      },
      std::chrono::seconds(10)))
      << "the HUD did not come forward\n"
      << agent.standardErrorText();
  EXPECT_EQ(agent.standardOutputText(), host.expectedOutput()) << "the HUD opened without recording";

  agent.sendSignal(SIGTERM);
  EXPECT_EQ(AgentOnDesktop::exitStatus(agent.waitForExit(std::chrono::seconds(10))), 0);
}

TEST(AgentAcceptanceTest, AccessibilitySwitchedOnAfterTheStartLetsTheNextDictationReachMousepad) {
  AgentOnDesktop host(kSpoken);
  auto& desk = host.desktop();
  const auto [file, editor] = openInMousepad(host, "notes.txt", "Notes: ");

  desk.bus().setAccessibilityEnabled(false);
  ASSERT_TRUE(host.startAgent()) << host.agent().standardErrorText();
  auto& agent = host.agent();
  ASSERT_TRUE(
      agent.waitForStandardError("⚠️  AX not yet trusted — waiting to inherit Quillet's grant (no self-prompt)"))
      << agent.standardErrorText();
  // Two seconds without accessibility: nothing is tracked, even as the user works in the field.
  ASSERT_TRUE(desk.pressKeys("ctrl+End"));
  EXPECT_FALSE(agent.waitForStandardError("👉 focus app=", std::chrono::seconds(2))) << agent.standardErrorText();
  EXPECT_EQ(agent.standardErrorText().find("🟢 Monitor starting"), std::string::npos);

  desk.bus().setAccessibilityEnabled(true);
  ASSERT_TRUE(agent.waitForStandardError("✅ AX inherited from Quillet → starting monitor", std::chrono::seconds(5)))
      << agent.standardErrorText();
  ASSERT_TRUE(agent.waitForStandardError("🟢 Monitor starting")) << agent.standardErrorText();
  // The tracker reads the field that has the focus now, as the user goes on typing in it.
  ASSERT_TRUE(desk.activate(*editor));
  ASSERT_TRUE(desk.typeText("dictated: "));
  ASSERT_TRUE(agent.waitForStandardError("👉 focus app=", std::chrono::seconds(20))) << agent.standardErrorText();

  ASSERT_TRUE(host.dictate([&] { return host.pressCombination(); })) << agent.standardErrorText();
  ASSERT_TRUE(desk.save(*editor, file));
  EXPECT_EQ(test::readFile(file), "Notes: dictated: " + kInserted) << agent.standardErrorText();

  agent.sendSignal(SIGTERM);
  EXPECT_EQ(AgentOnDesktop::exitStatus(agent.waitForExit(std::chrono::seconds(10))), 0);
  const std::string logged = agent.standardErrorText();
  EXPECT_EQ(logged.find("AX inherited"), logged.rfind("AX inherited")) << "the tracker was started more than once";
}

}  // namespace
}  // namespace quillet
