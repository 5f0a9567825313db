#pragma once

#include "platform/HUDWindow.h"
#include "platform/linux/qt/QtFloatingWindow.h"

namespace quillet::platform::qt {

// The HUD's window: floating like the others, but it takes the keyboard focus when presented and gives it back to the
// window that had it when it goes.
class QtHUDWindow final : public HUDWindow {
 public:
  // Takes ownership of `content`.
  QtHUDWindow(QWidget* content, QtFloatingWindow::Options options);

  void present() override;
  void fadeOutAndHide(double seconds, std::function<void()> done) override;
  void setOrigin(ScreenPoint origin) override;
  [[nodiscard]] ScreenPoint origin() const override;
  [[nodiscard]] bool isVisible() const override;
  [[nodiscard]] bool isEditingText() const override;

  [[nodiscard]] QtFloatingWindow& window() { return window_; }

 private:
  QtFloatingWindow window_;
};

}  // namespace quillet::platform::qt
