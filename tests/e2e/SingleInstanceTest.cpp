// The agent started twice in one session, as a host or a user re-opening it would: the second start hands over to
// the running agent over the session bus and ends, and the running agent hears it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/AccessibilityBus.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryDirectory.h"

namespace quillet {
namespace {

int exitStatus(const std::optional<int>& status) { return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1; }

// Whether an agent holds its name on the session bus of `environment`: it has got past its launch's claim.
bool agentHoldsItsName(const test::ChildProcess::Environment& environment) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    test::ChildProcess query(test::ChildProcess::pathOf("dbus-send"),
                             {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus.NameHasOwner", "string:app.quillet.Dictate"},
                             environment, {}, test::ChildProcess::StandardOutput::separate);
    query.waitForExit(std::chrono::seconds(5));
    query.waitForStandardOutput(std::string(1, '\0'), std::chrono::seconds(1));
    if (query.standardOutputText().find("boolean true") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(SingleInstanceTest, ASecondStartInTheSameSessionHandsOverToTheRunningAgentAndEnds) {
  test::AccessibilityBus session;
  test::TemporaryDirectory home;
  auto environment = session.environment();
  environment.insert({{"XDG_CONFIG_HOME", (home.path() / "config").string()},
                      {"HOME", home.path().string()},
                      {"QT_QPA_PLATFORM", "offscreen"}});
  const auto removed = test::AccessibilityBus::removedVariables();

  test::ChildProcess running(QUILLET_DICTATE_BINARY, {}, environment, removed);
  ASSERT_TRUE(agentHoldsItsName(environment)) << running.standardErrorText();

  // The second start carries a session of its own; it belongs to the running agent's host, so it is left alone.
  auto secondEnvironment = environment;
  secondEnvironment.insert({{"QL_SUPABASE_URL", "https://second.e2e.test"},
                            {"QL_ANON_KEY", "anon-second"},
                            {"QL_ACCESS_TOKEN", "access-second"},
                            {"QL_REFRESH_TOKEN", "refresh-second"}});
  test::ChildProcess second(QUILLET_DICTATE_BINARY, {}, secondEnvironment, removed);
  EXPECT_EQ(exitStatus(second.waitForExit(std::chrono::seconds(10))), 0);
  const std::string secondOutput = second.readStandardErrorToEnd();
  EXPECT_NE(secondOutput.find("already running in this session"), std::string::npos) << secondOutput;
  EXPECT_EQ(secondOutput.find("session tokens received"), std::string::npos) << secondOutput;
  EXPECT_TRUE(running.waitForStandardError("↩️ re-open: started again in this session", std::chrono::seconds(10)))
      << running.standardErrorText();

  // The running agent is untouched by the second start and ends normally.
  running.sendSignal(SIGTERM);
  EXPECT_EQ(exitStatus(running.waitForExit(std::chrono::seconds(10))), 0);
}

TEST(SingleInstanceTest, AgentsInDifferentSessionsRunSideBySide) {
  test::AccessibilityBus firstSession;
  test::AccessibilityBus secondSession;
  test::TemporaryDirectory home;
  const auto removed = test::AccessibilityBus::removedVariables();
  const auto environmentOf = [&](const test::AccessibilityBus& session) {
    auto environment = session.environment();
    environment.insert({{"XDG_CONFIG_HOME", (home.path() / "config").string()},
                        {"HOME", home.path().string()},
                        {"QT_QPA_PLATFORM", "offscreen"}});
    return environment;
  };
  const auto start = [&](const test::AccessibilityBus& session) {
    return std::make_unique<test::ChildProcess>(QUILLET_DICTATE_BINARY, std::vector<std::string>{},
                                                environmentOf(session), removed);
  };
  auto first = start(firstSession);
  ASSERT_TRUE(agentHoldsItsName(environmentOf(firstSession))) << first->standardErrorText();
  auto second = start(secondSession);
  ASSERT_TRUE(agentHoldsItsName(environmentOf(secondSession))) << second->standardErrorText();
  EXPECT_FALSE(second->waitForExit(std::chrono::milliseconds(300)).has_value()) << "the second session's agent ended";
  for (auto* agent : {first.get(), second.get()}) {
    agent->sendSignal(SIGTERM);
    EXPECT_EQ(exitStatus(agent->waitForExit(std::chrono::seconds(10))), 0);
  }
}

}  // namespace
}  // namespace quillet
