#include "quillet-dictate/views/NoTargetPromptView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>

#include "quillet-dictate/views/DesignTokens.h"
#include "quillet-dictate/views/StyleSheets.h"

namespace quillet::dictate {

NoTargetPromptView::NoTargetPromptView(QWidget* parent)
    : QWidget(parent),
      backdrop_(plateRect(), design::radius::prompt,
                CardLook{design::colour::promptPlate, design::colour::hairline, {}, 0}) {
  setFixedSize(kWidth, kHeight);
  auto* label = new QLabel(QStringLiteral("Click into a text field to dictate"), this);
  label->setFont(design::font(design::type::bodyMedium));
  label->setStyleSheet(design::labelStyle(design::colour::textPrimary));
  label->setAlignment(Qt::AlignCenter);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(design::spacing::l, 0, design::spacing::l, 0);
  layout->addWidget(label);
  setAccessibleName(label->text());
}

QRectF NoTargetPromptView::plateRect() { return {0, 0, kWidth, kHeight}; }

void NoTargetPromptView::paintEvent(QPaintEvent* event) { backdrop_.paint(*this, event->region()); }

}  // namespace quillet::dictate
