// Idle cost of quillet-presence: the program runs against a private sound server on which nothing plays
// or records, and its CPU time is read from the scheduler over a stretch of wall time (60 s unless
// given in seconds as the first argument). Prints the share of one core and wake-ups per second.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/ThreadAccounting.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivatePulseServer.h"
#include "tests/support/TemporaryDirectory.h"

using namespace quillet;

int main(int argc, char* argv[]) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  test::TemporaryDirectory home;
  test::PrivatePulseServer server(test::PrivatePulseServer::Microphone{},
                                  test::PrivatePulseServer::FeedLoopback::absent);
  test::ChildProcess presence(QUILLET_PRESENCE_BINARY, {},
                              {{"PULSE_SERVER", server.serverAddress()}, {"HOME", home.path().string()}},
                              {"PULSE_SINK", "PULSE_SOURCE", "PULSE_CLIENTCONFIG"},
                              test::ChildProcess::StandardOutput::withStandardError);
  if (!presence.waitForStandardError("\"type\":\"browsers\"")) {
    std::fprintf(stderr, "quillet-presence did not start: %s\n", presence.standardErrorText().c_str());
    return 1;
  }
  // Start-up (connecting, the first scans) is a one-time cost; the steady state is what an idle desktop pays.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const std::string process = "/proc/" + std::to_string(presence.pid());
  const auto before = bench::ThreadAccounting::of(process);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const auto after = bench::ThreadAccounting::of(process);

  bench::printIdleCost("quillet-presence idle", before, after, seconds);
  std::printf("presence lines written while idle: %s\n",
              presence.standardErrorText().find("\"type\":\"presence\"") ==
                      presence.standardErrorText().rfind("\"type\":\"presence\"")
                  ? "none beyond the first"
                  : "some (the desktop was not idle)");
  return 0;
}
