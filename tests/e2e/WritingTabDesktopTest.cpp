// The HUD's writing tab of the real agent on a paragraph in mousepad: re-opening the agent opens the tab, which pulls
// the paragraph; the concise style (the backend stand-in's answer) replaces the paragraph in mousepad, once, and one
// Ctrl+Z in mousepad brings the paragraph back.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/linux/sqlite/SqliteDefaultsStore.h"
#include "tests/support/AgentOnDesktop.h"
#include "tests/support/FileContents.h"

namespace quillet {
namespace {

using namespace std::chrono_literals;
using test::AgentOnDesktop;

const std::string kParagraph = "We shipped the new build on Friday, and honestly it went really well for everyone.";
const std::string kConcise = "We shipped the new build on Friday, and it went well.";

TEST(WritingTabDesktopTest, TheConciseStyleReplacesTheParagraphInMousepadAsOneUndoStep) {
  test::LoopbackHttpServer backend;
  // The cleanup function's request names no style, so the stand-in answers every rewrite with the concise one.
  backend.on("POST", "/functions/v1/dictate-cleanup", [](const httplib::Request&, httplib::Response& response) {
    response.status = 200;
    response.set_content(nlohmann::json{{"cleaned", kConcise}}.dump(), "application/json");
  });
  AgentOnDesktop host("unused");
  host.writePreferences(AgentOnDesktop::combinationPreferences());
  {
    // The host signed the user in against its loopback stand-in, an origin the environment would not take.
    platform::sqlite::SqliteDefaultsStore store(host.configFolder() / "Quillet" / "defaults.sqlite");
    ASSERT_FALSE(store.set("vantix.supabaseURL", backend.url("")).failed());
    ASSERT_FALSE(store.set("vantix.supabaseAccessToken", std::string("access-token")).failed());
  }
  auto& desk = host.desktop();
  const auto file = host.folder() / "paragraph.txt";
  std::ofstream(file) << kParagraph;
  const auto editor = desk.launchMousepad(file);
  ASSERT_TRUE(desk.pressKeys("ctrl+End"));

  ASSERT_TRUE(host.startAgent()) << host.agent().standardErrorText();
  auto& agent = host.agent();
  ASSERT_TRUE(agent.waitForStandardError("👉 focus app=", 20s)) << agent.standardErrorText();

  // Started again, the running agent opens its HUD on the writing tab, which pulls the focused field's text.
  test::ChildProcess again(QUILLET_DICTATE_BINARY, {}, host.agentEnvironment(), AgentOnDesktop::removedVariables(),
                           test::ChildProcess::StandardOutput::discarded);
  EXPECT_EQ(AgentOnDesktop::exitStatus(again.waitForExit(10s)), 0);
  ASSERT_TRUE(agent.waitForStandardError("✍️ writing: pulled " + std::to_string(kParagraph.size()) +
                                             " chars from focused field",
                                         20s))
      << agent.standardErrorText();

  // The user clicks the concise style in the HUD.
  std::string centre;
  ASSERT_TRUE(desk.waitUntil(
      [&] {
        const auto found = desk.probeAccessibility({"element-centre", "quillet-dictate", "Style: Concise"});
        centre = found.output;
        return found.succeeded;
      },
      10s))
      << agent.standardErrorText();
  std::istringstream coordinates(centre);
  int x = 0;
  int y = 0;
  coordinates >> x >> y;
  ASSERT_TRUE(desk.runTool("xdotool", {"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"})
                  .succeeded);
  ASSERT_TRUE(agent.waitForStandardError("✏️ replaceText: pasting over the field's", 20s)) << agent.standardErrorText();
  ASSERT_TRUE(desk.waitUntil(
      [&] {
        desk.save(*editor, file, 2s);
        return test::readFile(file) == kConcise;
      },
      20s))
      << test::readFile(file) << "\n"
      << agent.standardErrorText();

  // One step of undo in mousepad gives the paragraph back, whole.
  ASSERT_TRUE(desk.activate(*editor));
  ASSERT_TRUE(desk.pressKeys("ctrl+z"));
  ASSERT_TRUE(desk.save(*editor, file));
  EXPECT_EQ(test::readFile(file), kParagraph);

  agent.sendSignal(SIGTERM);
  EXPECT_EQ(AgentOnDesktop::exitStatus(agent.waitForExit(10s)), 0);
}

}  // namespace
}  // namespace quillet
