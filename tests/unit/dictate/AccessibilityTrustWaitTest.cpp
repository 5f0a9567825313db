// Waiting for accessibility before the focus tracker starts, on virtual time.
#include "quillet-dictate/shell/AccessibilityTrustWait.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/VirtualMainLoop.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/TemporaryDirectory.h"

namespace quillet::dictate {
namespace {

class AccessibilityTrustWaitTest : public ::testing::Test {
 protected:
  platform::fake::VirtualMainLoop loop;
  platform::fake::FakeAccessibility accessibility{loop};
  quillet::test::TemporaryDirectory logFolder;
  quillet::test::CapturedLog captured;
  VxLog log{logFolder.path() / "vessio.log", loop, captured.mirror()};
  int monitorStarts = 0;
};

TEST_F(AccessibilityTrustWaitTest, UsableAtLaunchStartsTheMonitorAtOnce) {
  AccessibilityTrustWait wait(accessibility, loop, log, [this] { ++monitorStarts; });
  wait.start();
  EXPECT_EQ(monitorStarts, 1);
  EXPECT_FALSE(wait.isWaiting());
  EXPECT_TRUE(captured.contains("✅ AX trusted at launch → starting monitor"));
  loop.advance(5);
  EXPECT_EQ(monitorStarts, 1);
}

TEST_F(AccessibilityTrustWaitTest, SwitchedOnLaterIsNoticedAtTheNextSecondAndStartsTheMonitorOnce) {
  accessibility.setTrusted(false);
  AccessibilityTrustWait wait(accessibility, loop, log, [this] { ++monitorStarts; });
  wait.start();
  EXPECT_TRUE(captured.contains("⚠️  AX not yet trusted — waiting to inherit Quillet's grant (no self-prompt)"));
  // However long it takes, the agent keeps asking and starts nothing meanwhile.
  loop.advance(30);
  EXPECT_TRUE(wait.isWaiting());
  EXPECT_EQ(monitorStarts, 0);

  loop.advance(0.4);
  accessibility.setTrusted(true);
  loop.advance(0.5);
  EXPECT_EQ(monitorStarts, 0) << "noticed before the next poll";
  loop.advance(0.1);
  EXPECT_EQ(monitorStarts, 1);
  EXPECT_FALSE(wait.isWaiting());
  loop.advance(5);
  EXPECT_EQ(monitorStarts, 1);
  EXPECT_TRUE(captured.contains("✅ AX inherited from Quillet → starting monitor"));
}

TEST_F(AccessibilityTrustWaitTest, AWaitThatEndsStartsNothingLater) {
  accessibility.setTrusted(false);
  auto wait = std::make_unique<AccessibilityTrustWait>(accessibility, loop, log, [this] { ++monitorStarts; });
  wait->start();
  wait.reset();
  accessibility.setTrusted(true);
  loop.advance(3);
  EXPECT_EQ(monitorStarts, 0);
}

}  // namespace
}  // namespace quillet::dictate
