#include "quillet-dictate/views/CardBackdrop.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace quillet::dictate {

namespace {

// Rings of falling light from the plate's edge outwards: many faint layers add up to a soft, even fall-off.
constexpr int kGlowSteps = 18;

}  // namespace

CardBackdrop::CardBackdrop(QRectF plate, double radius, CardLook look) : plate_(plate), radius_(radius), look_(look) {}

void CardBackdrop::paint(QWidget& widget, const QRegion& region) {
  const qreal ratio = widget.devicePixelRatioF();
  if (cache_.isNull() || cache_.devicePixelRatio() != ratio || cache_.size() != widget.size() * ratio) {
    cache_ = draw(widget.size(), ratio);
  }
  QPainter painter(&widget);
  painter.setClipRegion(region);
  painter.drawPixmap(0, 0, cache_);
}

QPixmap CardBackdrop::draw(QSize canvas, qreal devicePixelRatio) const {
  QPixmap pixmap(canvas * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (int step = kGlowSteps; step >= 1 && look_.glowRadius > 0; --step) {
    const double reach = look_.glowRadius * step / kGlowSteps;
    const double strength = 1.0 - double(step) / (kGlowSteps + 1);
    QColor light = look_.glow.toQColor();
    light.setAlphaF(float(look_.glow.alpha * strength * strength * 2.4 / kGlowSteps));
    painter.setBrush(light);
    painter.drawRoundedRect(plate_.adjusted(-reach, -reach, reach, reach), radius_ + reach, radius_ + reach);
  }
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.setBrush(look_.fill.toQColor());
  painter.drawRoundedRect(plate_, radius_, radius_);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(look_.border.toQColor(), 1.0));
  painter.drawRoundedRect(plate_.adjusted(0.5, 0.5, -0.5, -0.5), radius_ - 0.5, radius_ - 0.5);
  return pixmap;
}

}  // namespace quillet::dictate
