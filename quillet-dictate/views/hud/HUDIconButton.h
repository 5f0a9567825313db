#pragma once

#include <QToolButton>

#include <optional>

#include "quillet-dictate/views/DesignTokens.h"
#include "quillet-dictate/views/VectorIcon.h"

namespace quillet::dictate {

// A round button showing one icon: on a coloured disc when `fill` is given (the record button), otherwise on the
// surface that appears under the pointer or while checked. It never takes the keyboard focus.
class HUDIconButton : public QToolButton {
 public:
  HUDIconButton(VectorIconShape icon, const QString& accessibleName, int diameter, QWidget* parent = nullptr);

  void setIcon(VectorIconShape icon);
  [[nodiscard]] VectorIconShape icon() const { return icon_; }
  // The disc behind the icon; nothing shows the surface only under the pointer.
  void setFill(std::optional<design::Colour> fill);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  VectorIconShape icon_;
  std::optional<design::Colour> fill_;
  bool hovered_ = false;
};

}  // namespace quillet::dictate
