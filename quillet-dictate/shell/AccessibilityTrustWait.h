#pragma once

#include <functional>

#include "common/runtime/Weakly.h"
#include "platform/Accessibility.h"
#include "platform/MainLoop.h"
#include "platform/Timer.h"
#include "quillet-dictate/shell/VxLog.h"

namespace quillet::dictate {

// Waits for accessibility to be usable before the focus tracker starts: at once when it already is, else by asking
// again every second until it is. The agent never switches accessibility on itself and never stops asking. Main
// thread only.
class AccessibilityTrustWait {
 public:
  static constexpr double kPollSeconds = 1.0;

  // `startMonitor` runs once, when accessibility is usable; everything must outlive the wait.
  AccessibilityTrustWait(platform::Accessibility& accessibility, platform::MainLoop& mainLoop, const VxLog& log,
                         std::function<void()> startMonitor);
  ~AccessibilityTrustWait();

  AccessibilityTrustWait(const AccessibilityTrustWait&) = delete;
  AccessibilityTrustWait& operator=(const AccessibilityTrustWait&) = delete;

  void start();
  [[nodiscard]] bool isWaiting() const { return poll_.isValid(); }

 private:
  void poll();

  platform::Accessibility& accessibility_;
  platform::MainLoop& mainLoop_;
  const VxLog& log_;
  std::function<void()> startMonitor_;
  platform::Timer poll_;
  // Last, so that a block still queued sees the wait end before any of its members do.
  Lifetime lifetime_;
};

}  // namespace quillet::dictate
