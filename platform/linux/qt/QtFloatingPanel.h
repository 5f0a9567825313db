#pragma once

#include "platform/FloatingPanel.h"
#include "platform/linux/qt/QtFloatingWindow.h"

namespace quillet::platform::qt {

// A floating panel that never takes the focus, around one content widget. The owner fades it in and out with
// appear() and disappear() as its view's state says, or lets orderFront() show it at once.
class QtFloatingPanel final : public FloatingPanel {
 public:
  enum class Entrance {
    // orderFront() shows the panel clear, for appear() to fade it in.
    fadesIn,
    // orderFront() shows the panel as it is.
    immediate,
  };

  // Takes ownership of `content`.
  QtFloatingPanel(QWidget* content, QtFloatingWindow::Options options, Entrance entrance = Entrance::fadesIn);

  void orderFront() override;
  void orderOut() override;
  void setOrigin(ScreenPoint origin) override;
  [[nodiscard]] ScreenPoint origin() const override;
  [[nodiscard]] bool isVisible() const override;

  void appear(double seconds);
  void disappear(double seconds);

  [[nodiscard]] QtFloatingWindow& window() { return window_; }

 private:
  QtFloatingWindow window_;
  Entrance entrance_;
};

}  // namespace quillet::platform::qt
