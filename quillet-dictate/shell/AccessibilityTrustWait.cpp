#include "quillet-dictate/shell/AccessibilityTrustWait.h"

namespace quillet::dictate {

AccessibilityTrustWait::AccessibilityTrustWait(platform::Accessibility& accessibility, platform::MainLoop& mainLoop,
                                               const VxLog& log, std::function<void()> startMonitor)
    : accessibility_(accessibility), mainLoop_(mainLoop), log_(log), startMonitor_(std::move(startMonitor)) {}

AccessibilityTrustWait::~AccessibilityTrustWait() { poll_.cancel(); }

void AccessibilityTrustWait::start() {
  if (accessibility_.isTrusted()) {
    log_.log("✅ AX trusted at launch → starting monitor");
    startMonitor_();
    return;
  }
  log_.log("⚠️  AX not yet trusted — waiting to inherit Quillet's grant (no self-prompt)");
  poll_ = mainLoop_.every(kPollSeconds, [this, watch = lifetime_.watch()] {
    if (!watch.ended()) poll();
  });
}

void AccessibilityTrustWait::poll() {
  if (!accessibility_.isTrusted()) return;
  poll_.cancel();
  log_.log("✅ AX inherited from Quillet → starting monitor");
  mainLoop_.post([this, watch = lifetime_.watch()] {
    if (!watch.ended()) startMonitor_();
  });
}

}  // namespace quillet::dictate
