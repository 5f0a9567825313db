#include "quillet-dictate/views/hud/HUDIconButton.h"

#include <QPainter>

#include <algorithm>

namespace quillet::dictate {

namespace {

// The icon's share of the button: a filled disc keeps a wider margin around it.
constexpr double kIconShare = 0.75;
constexpr double kFilledIconShare = 0.64;

}  // namespace

HUDIconButton::HUDIconButton(VectorIconShape icon, const QString& accessibleName, int diameter, QWidget* parent)
    : QToolButton(parent), icon_(icon) {
  setAccessibleName(accessibleName);
  setToolTip(accessibleName);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(diameter, diameter);
  setAutoRaise(true);
}

void HUDIconButton::setIcon(VectorIconShape icon) {
  icon_ = icon;
  update();
}

void HUDIconButton::setFill(std::optional<design::Colour> fill) {
  fill_ = fill;
  update();
}

void HUDIconButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  std::optional<design::Colour> background = fill_;
  if (!background && (hovered_ || isChecked() || isDown())) {
    background = isChecked() ? design::colour::brand.withAlpha(0.28F) : design::colour::surfaceHover;
  }
  if (background) {
    design::Colour shown = *background;
    if (fill_ && (hovered_ || isDown())) shown = shown.withAlpha(shown.alpha * 0.85F);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shown.toQColor());
    painter.drawEllipse(disc);
  }
  const design::Colour ink =
      !isEnabled() ? design::colour::textTertiary
                   : (fill_ || isChecked() || hovered_ ? design::colour::textPrimary : design::colour::textSecondary);
  const double side = std::min(disc.width(), disc.height()) * (fill_ ? kFilledIconShare : kIconShare);
  QRectF iconBox(0, 0, side, side);
  iconBox.moveCenter(disc.center());
  paintVectorIcon(painter, iconBox, icon_, ink.toQColor());
}

void HUDIconButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QToolButton::enterEvent(event);
}

void HUDIconButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QToolButton::leaveEvent(event);
}

}  // namespace quillet::dictate
