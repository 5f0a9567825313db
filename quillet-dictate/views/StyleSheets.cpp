#include "quillet-dictate/views/StyleSheets.h"

namespace quillet::dictate::design {

QString css(Colour colour) {
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(int(colour.red * 255.0F + 0.5F))
      .arg(int(colour.green * 255.0F + 0.5F))
      .arg(int(colour.blue * 255.0F + 0.5F))
      .arg(double(colour.alpha), 0, 'f', 3);
}

namespace {

struct ButtonColours {
  Colour background;
  Colour hover;
  Colour pressed;
  Colour text;
};

struct ButtonShape {
  double radius;
  int minimumHeight;
};

constexpr ButtonShape kFullButton{radius::control, control::height};
// One step below a full button, as controls inside panels and rows of choices are.
constexpr ButtonShape kCompactButton{radius::chip, control::height - spacing::xs};

QString buttonStyle(ButtonColours colours, ButtonShape shape) {
  return QStringLiteral(
             "QPushButton, QToolButton { background: %1; color: %4; border: none; border-radius: %5px; padding: 0 "
             "%6px; "
             "min-height: %7px; }"
             "QPushButton:hover, QToolButton:hover { background: %2; }"
             "QPushButton:pressed, QToolButton:pressed, QPushButton:checked, QToolButton:checked { background: %3; }"
             "QPushButton:disabled, QToolButton:disabled { color: %8; }")
      .arg(css(colours.background), css(colours.hover), css(colours.pressed), css(colours.text))
      .arg(shape.radius)
      .arg(spacing::m)
      .arg(shape.minimumHeight)
      .arg(css(colour::textTertiary));
}

}  // namespace

QString primaryButtonStyle() {
  return buttonStyle({colour::brand, colour::brand.withAlpha(0.88F), colour::brandPressed, colour::textPrimary},
                     kFullButton);
}

QString secondaryButtonStyle() {
  return buttonStyle({colour::surfaceRaised, colour::surfaceHover, colour::brand.withAlpha(0.35F), colour::textPrimary},
                     kFullButton);
}

QString plainButtonStyle() {
  return buttonStyle(
      {colour::surface.withAlpha(0.0F), colour::surfaceHover, colour::brand.withAlpha(0.28F), colour::textSecondary},
      kFullButton);
}

QString raisedButtonStyle() {
  return buttonStyle(
      {colour::surfaceHover, colour::brand.withAlpha(0.28F), colour::brand.withAlpha(0.4F), colour::textPrimary},
      kCompactButton);
}

QString chipStyle() {
  return QStringLiteral(
             "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px; padding: 0 %5px; "
             "min-height: %6px; }"
             "QPushButton:hover { background: %7; }"
             "QPushButton:checked { background: %8; color: %9; border-color: %10; }"
             "QPushButton:disabled { color: %11; }")
      .arg(css(colour::surfaceRaised), css(colour::textSecondary), css(colour::hairline))
      .arg(kCompactButton.radius)
      .arg(spacing::m)
      .arg(kCompactButton.minimumHeight)
      .arg(css(colour::surfaceHover), css(colour::brand.withAlpha(0.28F)), css(colour::textPrimary),
           css(colour::brand.withAlpha(0.7F)), css(colour::textTertiary));
}

QString raisedPanelStyle(const QString& objectName) {
  return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
      .arg(objectName, css(colour::surfaceRaised), css(colour::hairline))
      .arg(radius::control);
}

QString flatScrollAreaStyle() {
  return QStringLiteral(
             "QScrollArea { background: transparent; border: none; }"
             "QScrollArea > QWidget > QWidget { background: transparent; }"
             "QScrollBar:vertical { background: transparent; width: %1px; margin: 0; }"
             "QScrollBar::handle:vertical { background: %2; border-radius: %3px; min-height: %4px; }"
             "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
             "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
      .arg(spacing::s)
      .arg(css(colour::surfaceHover))
      .arg(spacing::xs)
      .arg(spacing::xl);
}

QString textFieldStyle() {
  return QStringLiteral(
             "QLineEdit, QPlainTextEdit, QTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: "
             "%4px; padding: %5px %6px; selection-background-color: %7; }"
             "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border-color: %8; }")
      .arg(css(colour::surfaceRaised), css(colour::textPrimary), css(colour::hairline))
      .arg(radius::control)
      .arg(spacing::xs + spacing::xxs)
      .arg(spacing::s)
      .arg(css(colour::brand.withAlpha(0.45F)), css(colour::brand));
}

QString labelStyle(Colour colour) { return QStringLiteral("color: %1; background: transparent;").arg(css(colour)); }

}  // namespace quillet::dictate::design
