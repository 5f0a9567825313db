// quillet-dictate as a host runs it on a private desktop (Xvfb, openbox, the accessibility bus, mousepad focused,
// a private sound server, the loopback transcription stand-in): its share of one core and wake-ups per second
// while nobody dictates, and its resident memory idle and after a run of dictations with the shortcut, starting from
// a full history.
// Arguments: the idle stretch in seconds (30) and the number of dictations (50).
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "bench/ThreadAccounting.h"
#include "platform/linux/sqlite/SqliteDefaultsStore.h"
#include "quillet-dictate/history/VoiceHistoryJson.h"
#include "quillet-dictate/history/VoiceHistoryStore.h"
#include "tests/support/AgentOnDesktop.h"
#include "tests/support/FileContents.h"

using namespace quillet;

namespace {

// A history already at its 20 entries, as after a day's use: each dictation then replaces an entry instead of adding
// one, so the memory measured is the agent's steady state rather than the history panel filling up.
bool fillHistory(const std::filesystem::path& configFolder) {
  std::vector<dictate::VoiceHistoryItem> items;
  const auto now = std::chrono::system_clock::now();
  for (int index = 0; index < int(dictate::VoiceHistoryStore::kCap); ++index) {
    items.push_back({"00000000-0000-4000-8000-0000000000" + std::to_string(10 + index),
                     now - std::chrono::minutes(index + 1), "An earlier note, number " + std::to_string(index + 1),
                     std::string("original")});
  }
  std::filesystem::create_directories(configFolder / "Quillet");
  platform::sqlite::SqliteDefaultsStore store(configFolder / "Quillet" / "defaults.sqlite");
  return store.set(dictate::VoiceHistoryStore::kKey, dictate::VoiceHistoryJson::encoded(items)).hasValue() &&
         store.flush(std::chrono::seconds(5));
}

}  // namespace

int main(int argc, char* argv[]) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  const int dictations = argc > 2 ? std::atoi(argv[2]) : 50;

  test::AgentOnDesktop host("this is a short note");
  host.writePreferences(test::AgentOnDesktop::combinationPreferences());
  if (!fillHistory(host.configFolder())) {
    std::fprintf(stderr, "the history could not be stored\n");
    return 1;
  }
  const auto file = host.folder() / "note.txt";
  std::ofstream(file) << "";
  const auto editor = host.desktop().launchMousepad(file);
  if (!host.startAgent() || !host.agent().waitForStandardError("👉 focus app=", std::chrono::seconds(30))) {
    std::fprintf(stderr, "the agent did not start tracking mousepad:\n%s\n", host.agent().standardErrorText().c_str());
    return 1;
  }
  // Start-up (connecting, the first reads of the focused field) is a one-time cost; the steady state is what an
  // idle desktop pays.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const pid_t agent = host.agent().pid();
  const std::string process = "/proc/" + std::to_string(agent);
  const auto before = bench::ThreadAccounting::of(process);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const auto after = bench::ThreadAccounting::of(process);
  bench::printIdleCost("idle", before, after, seconds);

  std::printf("resident memory idle: %ld kB\n", bench::residentKilobytes(agent));
  std::fflush(stdout);
  for (int done = 1; done <= dictations; ++done) {
    if (!host.dictate([&] { return host.pressCombination(); })) {
      std::fprintf(stderr, "dictation %d did not end:\n%s\n", done, host.agent().standardErrorText().c_str());
      return 1;
    }
    if (done == 1 || done % 10 == 0) {
      std::printf("resident memory after %d dictations: %ld kB\n", done, bench::residentKilobytes(agent));
      std::fflush(stdout);
    }
  }
  if (!host.desktop().save(*editor, file)) return 1;
  const std::string typed = test::readFile(file);
  std::size_t landed = 0;
  for (auto at = typed.find("This is a short note"); at != std::string::npos;
       at = typed.find("This is a short note", at + 1)) {
    ++landed;
  }
  std::printf("dictations that reached mousepad: %zu of %d\n", landed, dictations);
  // Ended as a host ends it, so that a memory profiler wrapped around the agent sees its exit.
  host.agent().sendSignal(SIGTERM);
  const int status = test::AgentOnDesktop::exitStatus(host.agent().waitForExit(std::chrono::seconds(10)));
  std::printf("exit status after SIGTERM: %d\n", status);
  return landed == std::size_t(dictations) && status == 0 ? 0 : 1;
}
