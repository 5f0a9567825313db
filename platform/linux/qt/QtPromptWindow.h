#pragma once

#include "platform/PromptWindow.h"
#include "platform/linux/qt/QtFloatingWindow.h"

namespace quillet::platform::qt {

// The no-target prompt's window: never focused and transparent to the mouse, so a click meant for the field under it
// reaches the field.
class QtPromptWindow final : public PromptWindow {
 public:
  // Takes ownership of `content`.
  QtPromptWindow(QWidget* content, QtFloatingWindow::Options options);

  void showAt(ScreenPoint origin) override;
  void fadeOutAndHide(double seconds) override;

  [[nodiscard]] QtFloatingWindow& window() { return window_; }

 private:
  QtFloatingWindow window_;
};

}  // namespace quillet::platform::qt
