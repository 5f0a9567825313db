#include "quillet-dictate/views/hud/HUDSwitch.h"

#include <QPainter>

#include "quillet-dictate/views/DesignTokens.h"

namespace quillet::dictate {

namespace {

// The switch is as tall as a chip's text line and twice as wide as tall.
constexpr int kTrackHeight = design::spacing::xl - design::spacing::xs;
constexpr int kKnobInset = design::spacing::xxs + 1;

}  // namespace

HUDSwitch::HUDSwitch(const QString& accessibleName, QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setAccessibleName(accessibleName);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

QSize HUDSwitch::sizeHint() const { return {kTrackHeight * 2 - design::spacing::xs, kTrackHeight}; }

void HUDSwitch::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = track.height() / 2;
  painter.setPen(QPen(design::colour::hairline.toQColor(), 1));
  painter.setBrush((isChecked() ? design::colour::brand : design::colour::surfaceHover).toQColor());
  painter.drawRoundedRect(track, radius, radius);
  const double knobDiameter = track.height() - 2 * kKnobInset;
  const double knobX = isChecked() ? track.right() - kKnobInset - knobDiameter : track.left() + kKnobInset;
  painter.setPen(Qt::NoPen);
  painter.setBrush((isEnabled() ? design::colour::textPrimary : design::colour::textTertiary).toQColor());
  painter.drawEllipse(QRectF(knobX, track.top() + kKnobInset, knobDiameter, knobDiameter));
}

}  // namespace quillet::dictate
