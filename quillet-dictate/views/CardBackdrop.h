#pragma once

#include <QPixmap>
#include <QRectF>

#include "quillet-dictate/views/DesignTokens.h"

class QRegion;
class QWidget;

namespace quillet::dictate {

// How a floating card's plate is drawn: its fill, its hairline and the soft light around it.
struct CardLook {
  design::Colour fill = design::colour::surface;
  design::Colour border = design::colour::hairline;
  design::Colour glow = design::colour::brand.withAlpha(design::glow::opacity);
  double glowRadius = design::glow::blurRadius;
};

// The rounded plate a floating view paints under its content, with its glow. Drawn once per pixel density and then
// copied, since a waveform repaints the view 60 times a second. Outside the glow the canvas stays clear, so a window
// that cannot be translucent shows only the plate through its mask.
class CardBackdrop {
 public:
  CardBackdrop(QRectF plate, double radius, CardLook look = {});

  // Paints the part of the backdrop inside `region` onto `widget`.
  void paint(QWidget& widget, const QRegion& region);
  // The backdrop on a transparent canvas of `canvas` points.
  [[nodiscard]] QPixmap draw(QSize canvas, qreal devicePixelRatio) const;

  [[nodiscard]] QRectF plate() const { return plate_; }
  [[nodiscard]] double radius() const { return radius_; }

 private:
  QRectF plate_;
  double radius_;
  CardLook look_;
  QPixmap cache_;
};

}  // namespace quillet::dictate
