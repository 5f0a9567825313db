#pragma once

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <map>
#include <ranges>
#include <string_view>
#include <vector>

#include "common/runtime/Published.h"
#include "quillet-dictate/views/DesignTokens.h"

class QLineEdit;

// The small building blocks every HUD view is made of, so that a button or a caption looks the same in each of them.
namespace quillet::dictate::hud {

enum class ButtonKind {
  // The one main action of a view, filled with the accent.
  primary,
  // A quiet action on the raised surface.
  secondary,
  // A borderless action that shows its surface only under the pointer.
  plain,
  // A quiet action inside a raised panel, one step lighter than the panel.
  raised,
  // A compact, checkable choice among several (modes, styles, versions).
  chip,
};

// A button that never takes the keyboard focus, so that Return and the arrows stay with the HUD's own keys.
[[nodiscard]] QPushButton* makeButton(ButtonKind kind, const QString& text, const QString& accessibleName,
                                      QWidget* parent);

// A label in one type style and text colour; its accessible name is its text unless one is given.
[[nodiscard]] QLabel* makeLabel(const QString& text, design::TypeStyle style, design::Colour colour, QWidget* parent,
                                const QString& accessibleName = {});

// Changes a label's colour, keeping its type style.
void setLabelColour(QLabel* label, design::Colour colour);

// The caption at the start of a row of chips, `width` wide so that the chips of the rows below one another line up.
[[nodiscard]] QLabel* makeRowCaption(const QString& text, int width, QWidget* parent);

// A single-line text field showing `placeholder` while it is empty.
[[nodiscard]] QLineEdit* makeTextField(const QString& accessibleName, const QString& placeholder, QWidget* parent);

// The column of a tab: inset from the HUD's edges, with a step between its parts.
[[nodiscard]] QVBoxLayout* makeTabLayout(QWidget* tab);

// A row or column laid out on `owner` without margins of its own, for nesting in another layout.
template <class BoxLayout>
[[nodiscard]] BoxLayout* makeFlushLayout(QWidget* owner, int spacing) {
  auto* layout = new BoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

// The words on a chip and the name a screen reader gives it.
struct ChipLabel {
  QString text;
  QString accessibleName;
};

// Adds a chip per choice to `row`, the chips sharing its width; a click calls `pick` with the chip's choice, connected
// with `context`. Returns the chips by choice, so that the owner can mark the current one.
template <class Choices, class Describe, class Pick>
std::map<std::ranges::range_value_t<Choices>, QPushButton*> addChoiceChips(QHBoxLayout* row, const Choices& choices,
                                                                           Describe describe, QObject* context,
                                                                           Pick pick) {
  std::map<std::ranges::range_value_t<Choices>, QPushButton*> chips;
  for (const auto choice : choices) {
    const ChipLabel label = describe(choice);
    auto* chip = makeButton(ButtonKind::chip, label.text, label.accessibleName, row->parentWidget());
    QObject::connect(chip, &QPushButton::clicked, context, [pick, choice] { pick(choice); });
    row->addWidget(chip, 1);
    chips[choice] = chip;
  }
  return chips;
}

// A scroll area that lies flat on the HUD's surface and scrolls only vertically.
[[nodiscard]] QScrollArea* makeFlatScrollArea(QWidget* parent);

// A rounded, raised panel that groups a few controls (the transcript, a plan, a history entry); its style sheet is
// keyed by `objectName`, so the controls inside keep their own look.
[[nodiscard]] QFrame* makeRaisedPanel(const QString& objectName, QWidget* parent);

// A raised panel showing a long text that wraps and scrolls: the live transcript or a drafted reply.
struct ScrollingTextPanel {
  QFrame* panel;
  QLabel* text;
};
[[nodiscard]] ScrollingTextPanel makeScrollingTextPanel(const QString& objectName, const QString& accessibleName,
                                                        QWidget* parent);

// A flat scroll area around a column of rows that the model rebuilds; the column ends in a stretch that keeps the rows
// at the top, and `addRow` puts each one before it.
struct ScrollingList {
  QScrollArea* scroll;
  QVBoxLayout* rows;
};
[[nodiscard]] ScrollingList makeScrollingList(QWidget* parent, const QMargins& margins, int spacing);

// Shows `row` in a rebuilt list, before the layout's last item, and keeps it in `shown`.
template <class Row>
void addRow(QBoxLayout* layout, Row* row, std::vector<Row*>& shown) {
  layout->insertWidget(layout->count() - 1, row);
  row->show();
  shown.push_back(row);
}

// Takes `widget` out of its parent at once and deletes it once control returns to the event loop: a list rebuilt from
// the model may drop the very button whose click is being handled.
void discardLater(QWidget* widget);

// Discards every widget of a list about to be rebuilt.
template <class Row>
void discardAllLater(std::vector<Row*>& rows) {
  for (Row* row : rows) discardLater(row);
  rows.clear();
}

[[nodiscard]] inline QString qt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Calls `refresh` whenever any of `values` is assigned, for as long as `into` keeps the subscriptions.
template <class... Values>
void watch(std::vector<Subscription>& into, const std::function<void()>& refresh, Published<Values>&... values) {
  (into.push_back(values.observe([refresh](const Values&) { refresh(); })), ...);
}

}  // namespace quillet::dictate::hud
