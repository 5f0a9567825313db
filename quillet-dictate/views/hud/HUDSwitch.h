#pragma once

#include <QAbstractButton>

namespace quillet::dictate {

// An on/off switch drawn as a pill with a knob, for the settings that take effect at once. Checkable; it never
// takes the keyboard focus.
class HUDSwitch : public QAbstractButton {
 public:
  explicit HUDSwitch(const QString& accessibleName, QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillet::dictate
