#pragma once

#include <QWidget>

#include "quillet-dictate/views/CardBackdrop.h"

namespace quillet::dictate {

// The short prompt shown at the pointer when a dictation is asked for with no text field focused: one white line on a
// dark translucent plate.
class NoTargetPromptView final : public QWidget {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 52;

  explicit NoTargetPromptView(QWidget* parent = nullptr);

  [[nodiscard]] static QRectF plateRect();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CardBackdrop backdrop_;
};

}  // namespace quillet::dictate
