#pragma once

#include <functional>

#include "quillet-dictate/shell/VxLog.h"

namespace quillet::dictate {

// The capsule's one gesture: pressing it and moving drags it; letting go having moved less than a few points in all
// counts as a click. Translations are the pointer's movement since the press, in points, y growing downwards as the
// pointer's does on the screen. Main thread only.
class PillGesture {
 public:
  // Less total movement than this (|dx| + |dy|) is a click.
  static constexpr double kClickMovement = 4;

  explicit PillGesture(const VxLog& log) : log_(log) {}

  // The movement since the last change, not since the press.
  std::function<void(double dx, double dy)> onDrag;
  std::function<void()> onDragEnd;
  std::function<void()> onVoice;

  // The pointer moved with the button held.
  void changed(double translationX, double translationY);
  // The button was let go.
  void ended(double translationX, double translationY);

 private:
  const VxLog& log_;
  double lastX_ = 0;
  double lastY_ = 0;
};

}  // namespace quillet::dictate
