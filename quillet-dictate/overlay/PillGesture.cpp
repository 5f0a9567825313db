#include "quillet-dictate/overlay/PillGesture.h"

#include <cmath>

namespace quillet::dictate {

void PillGesture::changed(double translationX, double translationY) {
  const double dx = translationX - lastX_;
  const double dy = translationY - lastY_;
  lastX_ = translationX;
  lastY_ = translationY;
  if (onDrag) onDrag(dx, dy);
}

void PillGesture::ended(double translationX, double translationY) {
  lastX_ = 0;
  lastY_ = 0;
  if (onDragEnd) onDragEnd();
  if (std::abs(translationX) + std::abs(translationY) >= kClickMovement) return;
  log_.log("🖱️ CLICK pill → start dictation");
  if (onVoice) onVoice();
}

}  // namespace quillet::dictate
