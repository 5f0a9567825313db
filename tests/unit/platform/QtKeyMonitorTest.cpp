// The HUD's keys through Qt's event delivery: which presses reach the handler, in which codes, and which go no
// further.
#include "platform/linux/qt/QtKeyMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace quillet::platform::qt {
namespace {

// A window that counts the presses it gets, as the HUD's widgets would.
class CountingWindow final : public QWindow {
 public:
  int pressesReceived = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    ++pressesReceived;
    event->accept();
  }
};

void press(QWindow& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers);
  QCoreApplication::sendEvent(&window, &event);
}

TEST(QtKeyMonitorTest, TheHUDsKeysArriveInTheirCodesAndConsumedOnesStopThere) {
  CountingWindow window;
  QtKeyMonitor monitor;
  std::vector<int> reported;
  ASSERT_FALSE(monitor
                   .install([&](int code) {
                     reported.push_back(code);
                     return code == 53;
                   })
                   .failed());

  press(window, Qt::Key_Return);
  press(window, Qt::Key_Enter, Qt::KeypadModifier);
  press(window, Qt::Key_Return, Qt::KeypadModifier);
  press(window, Qt::Key_Left);
  press(window, Qt::Key_Right);
  press(window, Qt::Key_Down);
  press(window, Qt::Key_Up);
  press(window, Qt::Key_A);
  EXPECT_EQ(reported, (std::vector<int>{36, 76, 76, 123, 124, 125, 126}));
  EXPECT_EQ(window.pressesReceived, 8) << "unconsumed presses still reach the window";

  press(window, Qt::Key_Escape);
  EXPECT_EQ(reported.back(), 53);
  EXPECT_EQ(window.pressesReceived, 8) << "a consumed press went on to the window";

  monitor.remove();
  press(window, Qt::Key_Escape);
  EXPECT_EQ(reported.size(), 8U);
  EXPECT_EQ(window.pressesReceived, 9);
}

TEST(QtKeyMonitorTest, AHandlerMayRemoveTheMonitorWhileItRuns) {
  CountingWindow window;
  QtKeyMonitor monitor;
  int calls = 0;
  ASSERT_FALSE(monitor
                   .install([&](int) {
                     ++calls;
                     monitor.remove();
                     return true;
                   })
                   .failed());
  press(window, Qt::Key_Escape);
  press(window, Qt::Key_Escape);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(window.pressesReceived, 1);
}

}  // namespace
}  // namespace quillet::platform::qt
