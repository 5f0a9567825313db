#include "quillet-dictate/views/hud/PlanOptionButton.h"

#include <QLabel>
#include <QVBoxLayout>

#include "quillet-dictate/views/StyleSheets.h"
#include "quillet-dictate/views/hud/HUDControls.h"

namespace quillet::dictate {

namespace {

QString optionStyle() {
  return QStringLiteral(
             "QPushButton { background: %1; border: 1px solid %2; border-radius: %3px; text-align: left; }"
             "QPushButton:hover { background: %4; border-color: %5; }"
             "QPushButton:pressed { background: %6; }")
      .arg(design::css(design::colour::surfaceRaised), design::css(design::colour::hairline))
      .arg(design::radius::control)
      .arg(design::css(design::colour::surfaceHover), design::css(design::colour::brand.withAlpha(0.6F)),
           design::css(design::colour::brand.withAlpha(0.35F)));
}

}  // namespace

PlanOptionButton::PlanOptionButton(const QString& label, const QString& reason, QWidget* parent) : QPushButton(parent) {
  setAccessibleName(label);
  setAccessibleDescription(reason);
  setToolTip(reason.isEmpty() ? QStringLiteral("Commit to this direction and draft a reply") : reason);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(optionStyle());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(design::spacing::m, design::spacing::s, design::spacing::m, design::spacing::s);
  layout->setSpacing(design::spacing::xxs);
  auto* title = hud::makeLabel(label, design::type::bodyStrong, design::colour::textPrimary, this);
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(title);
  if (!reason.isEmpty()) {
    auto* why = hud::makeLabel(reason, design::type::caption, design::colour::textSecondary, this);
    why->setWordWrap(true);
    why->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(why);
  }
}

QSize PlanOptionButton::sizeHint() const { return layout()->sizeHint(); }

QSize PlanOptionButton::minimumSizeHint() const { return layout()->minimumSize(); }

}  // namespace quillet::dictate
