#include "quillet-dictate/views/hud/HUDControls.h"

#include <QFrame>
#include <QLineEdit>
#include <QScrollArea>

#include "quillet-dictate/views/StyleSheets.h"

namespace quillet::dictate::hud {

namespace {

QString styleOf(ButtonKind kind) {
  switch (kind) {
    case ButtonKind::primary:
      return design::primaryButtonStyle();
    case ButtonKind::secondary:
      return design::secondaryButtonStyle();
    case ButtonKind::plain:
      return design::plainButtonStyle();
    case ButtonKind::raised:
      return design::raisedButtonStyle();
    case ButtonKind::chip:
      return design::chipStyle();
  }
  return {};
}

}  // namespace

QPushButton* makeButton(ButtonKind kind, const QString& text, const QString& accessibleName, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setAccessibleName(accessibleName);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(styleOf(kind));
  button->setFont(design::font(kind == ButtonKind::primary ? design::type::bodyStrong : design::type::label));
  if (kind == ButtonKind::chip) button->setCheckable(true);
  return button;
}

QLabel* makeLabel(const QString& text, design::TypeStyle style, design::Colour colour, QWidget* parent,
                  const QString& accessibleName) {
  auto* label = new QLabel(text, parent);
  label->setFont(design::font(style));
  label->setStyleSheet(design::labelStyle(colour));
  label->setAccessibleName(accessibleName.isEmpty() ? text : accessibleName);
  label->setTextFormat(Qt::PlainText);
  return label;
}

void setLabelColour(QLabel* label, design::Colour colour) { label->setStyleSheet(design::labelStyle(colour)); }

QVBoxLayout* makeTabLayout(QWidget* tab) {
  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(design::spacing::l, design::spacing::m, design::spacing::l, design::spacing::l);
  layout->setSpacing(design::spacing::m);
  return layout;
}

QLabel* makeRowCaption(const QString& text, int width, QWidget* parent) {
  auto* caption = makeLabel(text, design::type::caption, design::colour::textTertiary, parent);
  caption->setFixedWidth(width);
  return caption;
}

QLineEdit* makeTextField(const QString& accessibleName, const QString& placeholder, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setAccessibleName(accessibleName);
  field->setPlaceholderText(placeholder);
  field->setStyleSheet(design::textFieldStyle());
  field->setFont(design::font(design::type::body));
  field->setMinimumHeight(design::control::height);
  return field;
}

QScrollArea* makeFlatScrollArea(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setStyleSheet(design::flatScrollAreaStyle());
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFocusPolicy(Qt::NoFocus);
  return scroll;
}

QFrame* makeRaisedPanel(const QString& objectName, QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(objectName);
  panel->setStyleSheet(design::raisedPanelStyle(objectName));
  return panel;
}

ScrollingTextPanel makeScrollingTextPanel(const QString& objectName, const QString& accessibleName, QWidget* parent) {
  auto* panel = makeRaisedPanel(objectName, parent);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(design::spacing::m, design::spacing::s, design::spacing::xs, design::spacing::s);
  auto* scroll = makeFlatScrollArea(panel);
  auto* text = makeLabel({}, design::type::body, design::colour::textPrimary, scroll, accessibleName);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Room for the scroll bar at the right, and a little air above the first and below the last line.
  text->setContentsMargins(0, design::spacing::xs, design::spacing::s, design::spacing::xs);
  scroll->setWidget(text);
  panelLayout->addWidget(scroll);
  return {panel, text};
}

ScrollingList makeScrollingList(QWidget* parent, const QMargins& margins, int spacing) {
  auto* scroll = makeFlatScrollArea(parent);
  auto* list = new QWidget(scroll);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(margins);
  rows->setSpacing(spacing);
  rows->addStretch(1);
  scroll->setWidget(list);
  return {scroll, rows};
}

void discardLater(QWidget* widget) {
  if (widget == nullptr) return;
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

}  // namespace quillet::dictate::hud
