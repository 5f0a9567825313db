#pragma once

#include <memory>

#include "platform/fake/FakeGlobalClickMonitor.h"
#include "quillet-dictate/overlay/UnderlineOverlay.h"

namespace quillet::dictate::test {

// Makes the click watchers the underlines ask for, keeping the newest within reach of the test.
class ClickMonitorMaker {
 public:
  explicit ClickMonitorMaker(platform::MainLoop& loop) : loop_(loop) {}

  // The factory to hand over; this maker must outlive what it is handed to.
  [[nodiscard]] UnderlineOverlay::ClickMonitorFactory factory() {
    return [this] {
      auto made = std::make_unique<platform::fake::FakeGlobalClickMonitor>(loop_);
      ++count;
      latest = made.get();
      return made;
    };
  }

  int count = 0;
  // The last one made; it dangles once its owner dropped it.
  platform::fake::FakeGlobalClickMonitor* latest = nullptr;

 private:
  platform::MainLoop& loop_;
};

}  // namespace quillet::dictate::test
