#pragma once

#include "platform/FloatingPanel.h"
#include "platform/linux/qt/QtFloatingWindow.h"

namespace quillet::platform::qt {

// A floating panel that never takes the focus, around one content widget. The owner fades it in and out with
// appear() and disappear() as its view's state says.
class QtFloatingPanel final : public FloatingPanel {
 public:
  // Takes ownership of `content`.
  QtFloatingPanel(QWidget* content, QtFloatingWindow::Options options);

  void orderFront() override;
  void orderOut() override;
  void setOrigin(ScreenPoint origin) override;
  [[nodiscard]] bool isVisible() const override;

  void appear(double seconds);
  void disappear(double seconds);

  [[nodiscard]] QtFloatingWindow& window() { return window_; }

 private:
  QtFloatingWindow window_;
};

}  // namespace quillet::platform::qt
