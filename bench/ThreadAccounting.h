#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <sys/types.h>

#include "tests/support/FileContents.h"

namespace quillet::bench {

// Per-thread CPU time and wake-ups of a process, by thread name, from the scheduler's own accounts.
// `process` is a folder such as "/proc/self" or "/proc/1234".
struct ThreadAccounting {
  std::map<std::string, double> cpuSeconds;
  std::map<std::string, long long> wakeUps;

  static ThreadAccounting of(const std::filesystem::path& process) {
    ThreadAccounting accounting;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(process / "task", error)) {
      std::string name = test::readFile(task.path() / "comm");
      if (!name.empty() && name.back() == '\n') name.pop_back();
      std::istringstream fields(test::readFile(task.path() / "schedstat"));
      unsigned long long runNanoseconds = 0;
      fields >> runNanoseconds;
      accounting.cpuSeconds[name] += double(runNanoseconds) / 1e9;
      // Voluntary switches are the times the thread blocked and was woken again.
      const std::string status = test::readFile(task.path() / "status");
      const std::string label = "voluntary_ctxt_switches:";
      const auto at = status.find(label);
      if (at != std::string::npos) accounting.wakeUps[name] += std::stoll(status.substr(at + label.size()));
    }
    return accounting;
  }

  [[nodiscard]] double totalCpuSeconds() const {
    double total = 0;
    for (const auto& [name, seconds] : cpuSeconds) total += seconds;
    return total;
  }

  [[nodiscard]] long long totalWakeUps() const {
    long long total = 0;
    for (const auto& [name, count] : wakeUps) total += count;
    return total;
  }
};

// A process's resident memory in kB, from the kernel's account; -1 when it cannot be read.
inline long residentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// What a process cost between two readings `seconds` apart: each thread's CPU and wake-ups per second, then the
// whole process's, as a share of one core, under the heading `what`.
inline void printIdleCost(const char* what, const ThreadAccounting& before, const ThreadAccounting& after,
                          double seconds) {
  for (const auto& [name, cpu] : after.cpuSeconds) {
    const double used = cpu - (before.cpuSeconds.count(name) != 0 ? before.cpuSeconds.at(name) : 0.0);
    const auto wakeUps = after.wakeUps.at(name) - (before.wakeUps.count(name) != 0 ? before.wakeUps.at(name) : 0);
    std::printf("  thread %-16s %.4f ms CPU and %.2f wake-ups per second\n", name.c_str(), used * 1000.0 / seconds,
                double(wakeUps) / seconds);
  }
  const double used = after.totalCpuSeconds() - before.totalCpuSeconds();
  std::printf("%s over %.0f s: %.4f ms CPU per second, %.4f%% of one core, %.2f wake-ups per second\n", what, seconds,
              used * 1000.0 / seconds, used * 100.0 / seconds,
              double(after.totalWakeUps() - before.totalWakeUps()) / seconds);
}

}  // namespace quillet::bench
