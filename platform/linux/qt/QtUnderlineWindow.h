#pragma once

#include <vector>

#include "platform/UnderlineWindow.h"
#include "platform/linux/qt/QtFloatingWindow.h"

namespace quillet::platform::qt {

// The underline window on Qt: a click-through floating window whose content draws the strokes. With a compositor its
// background is clear; without one its shape is cut to the strokes, so nothing but the lines ever covers the
// application below. Changes are gathered and put on the screen once per turn of the event loop, or at once when the
// window is ordered front.
class QtUnderlineWindow final : public UnderlineWindow {
 public:
  QtUnderlineWindow();
  ~QtUnderlineWindow() override;

  QtUnderlineWindow(const QtUnderlineWindow&) = delete;
  QtUnderlineWindow& operator=(const QtUnderlineWindow&) = delete;

  void setFrame(ScreenRect frame) override;
  void setStrokes(std::vector<UnderlineStroke> strokes) override;
  void orderFront() override;
  void orderOut() override;
  [[nodiscard]] bool isVisible() const override;

  [[nodiscard]] QtFloatingWindow& window() { return window_; }

 private:
  class Canvas;

  void scheduleApply();
  void apply();

  Canvas* canvas_;
  QtFloatingWindow window_;
  ScreenRect frame_{0, 0, 100, 100};
  bool applyPending_ = false;
};

}  // namespace quillet::platform::qt
