#pragma once

#include <QPushButton>

class QLabel;

namespace quillet::dictate {

// One direction of a planned reply: its label, and under it the reason when there is one. The reason is also the
// button's help text.
class PlanOptionButton : public QPushButton {
 public:
  PlanOptionButton(const QString& label, const QString& reason, QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
};

}  // namespace quillet::dictate
