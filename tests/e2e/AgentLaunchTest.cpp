// The agent's launch as a host sees it: the first {"qlm_mic":…} line, the onboarding flag, and the wait for
// accessibility, on a private session bus whose accessibility switch the test turns on late.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/linux/sqlite/SqliteDefaultsStore.h"
#include "tests/support/AccessibilityBus.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryDirectory.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

int exitStatus(const std::optional<int>& status) { return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1; }

// Switches accessibility on or off for the session, as a desktop's settings panel does.
bool setAccessibility(const test::AccessibilityBus& session, bool enabled) {
  test::ChildProcess set(
      test::ChildProcess::pathOf("dbus-send"),
      {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
       "string:org.a11y.Status", "string:IsEnabled", std::string("variant:boolean:") + (enabled ? "true" : "false")},
      session.environment(), {}, test::ChildProcess::StandardOutput::discarded);
  return exitStatus(set.waitForExit(std::chrono::seconds(10))) == 0;
}

class AgentLaunchTest : public ::testing::Test {
 protected:
  AgentLaunchTest() {
    fs::create_directories(home.path() / "runtime");
    fs::permissions(home.path() / "runtime", fs::perms::owner_all);
  }

  test::ChildProcess::Environment environmentIn(const test::AccessibilityBus& session) const {
    auto environment = session.environment();
    environment.insert({{"XDG_CONFIG_HOME", (home.path() / "config").string()},
                        {"XDG_RUNTIME_DIR", (home.path() / "runtime").string()},
                        {"HOME", home.path().string()},
                        {"QT_QPA_PLATFORM", "offscreen"}});
    return environment;
  }

  test::TemporaryDirectory home;
};

TEST_F(AgentLaunchTest, AccessibilitySwitchedOnLaterStartsTheFocusTrackerOnceAndTheHostHearsTheMicrophoneState) {
  test::AccessibilityBus session;
  ASSERT_TRUE(setAccessibility(session, false));
  test::ChildProcess agent(QUILLET_DICTATE_BINARY, {}, environmentIn(session),
                           test::AccessibilityBus::removedVariables(), test::ChildProcess::StandardOutput::separate);
  ASSERT_TRUE(agent.waitForStandardError("🚀 Vessio launch. AXIsProcessTrusted=false")) << agent.standardErrorText();
  ASSERT_TRUE(
      agent.waitForStandardError("⚠️  AX not yet trusted — waiting to inherit Quillet's grant (no self-prompt)"))
      << agent.standardErrorText();
  // The host reads the microphone state from the first moment, before any dictation.
  ASSERT_TRUE(agent.waitForStandardOutput("\n", std::chrono::seconds(10)));
  EXPECT_EQ(agent.standardOutputText(), "{\"qlm_mic\":false}\n");

  // Two seconds of waiting start nothing; switching accessibility on starts the focus tracker at the next poll.
  EXPECT_FALSE(agent.waitForStandardError("🟢 Monitor starting", std::chrono::seconds(2)));
  ASSERT_TRUE(setAccessibility(session, true));
  ASSERT_TRUE(agent.waitForStandardError("🟢 Monitor starting", std::chrono::seconds(5)))
      << agent.standardErrorText();
  EXPECT_TRUE(agent.waitForStandardError("✅ AX inherited from Quillet → starting monitor", std::chrono::seconds(1)));

  agent.sendSignal(SIGTERM);
  EXPECT_EQ(exitStatus(agent.waitForExit(std::chrono::seconds(10))), 0);
  const std::string logged = agent.standardErrorText();
  EXPECT_EQ(logged.find("AX inherited"), logged.rfind("AX inherited")) << "the tracker was started more than once";
  EXPECT_EQ(agent.standardOutputText(), "{\"qlm_mic\":false}\n") << "nothing else reaches the host's channel";

  platform::sqlite::SqliteDefaultsStore store(home.path() / "config" / "Quillet" / "defaults.sqlite");
  EXPECT_EQ(store.boolValue("vantix.onboardingDone"), true);
}

TEST_F(AgentLaunchTest, WithAccessibilityOnTheFocusTrackerStartsAtLaunch) {
  test::AccessibilityBus session;
  ASSERT_TRUE(setAccessibility(session, true));
  test::ChildProcess agent(QUILLET_DICTATE_BINARY, {}, environmentIn(session),
                           test::AccessibilityBus::removedVariables(), test::ChildProcess::StandardOutput::separate);
  ASSERT_TRUE(agent.waitForStandardError("🟢 Monitor starting")) << agent.standardErrorText();
  EXPECT_NE(agent.standardErrorText().find("🚀 Vessio launch. AXIsProcessTrusted=true"), std::string::npos);
  EXPECT_NE(agent.standardErrorText().find("✅ AX trusted at launch → starting monitor"), std::string::npos);
  agent.sendSignal(SIGTERM);
  EXPECT_EQ(exitStatus(agent.waitForExit(std::chrono::seconds(10))), 0);
}

}  // namespace
}  // namespace quillet
