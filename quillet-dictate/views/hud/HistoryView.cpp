#include "quillet-dictate/views/hud/HistoryView.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "quillet-dictate/history/VoiceHistoryStore.h"
#include "quillet-dictate/hud/RewriteLabels.h"
#include "quillet-dictate/hud/VoiceVM.h"
#include "quillet-dictate/views/StyleSheets.h"
#include "quillet-dictate/views/hud/HUDControls.h"

namespace quillet::dictate {

namespace {

// Long entries show their beginning; the whole text is what insert and copy use.
constexpr qsizetype kPreviewCharacters = 160;

QString preview(const std::string& text) {
  QString shown = hud::qt(text).simplified();
  if (shown.size() > kPreviewCharacters) shown = shown.left(kPreviewCharacters).trimmed() + QChar(0x2026);
  return shown;
}

// The time of day for today's entries, the date as well for older ones.
QString whenText(std::chrono::system_clock::time_point timestamp) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timestamp.time_since_epoch()).count();
  const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds);
  const QLocale locale;
  const QString time = locale.toString(when.time(), QStringLiteral("HH:mm"));
  if (when.date() == QDate::currentDate()) return time;
  const QString date = locale.toString(when.date(), QStringLiteral("d MMM"));
  return when.date().year() == QDate::currentDate().year()
             ? QStringLiteral("%1, %2").arg(date, time)
             : QStringLiteral("%1 %2, %3").arg(date).arg(when.date().year()).arg(time);
}

// How the entry was made, by the name the HUD gave it: a rewrite's label, "Original" or "Writing".
QString modeText(const std::optional<std::string>& mode) {
  if (!mode || mode->empty()) return {};
  for (const CleanupMode candidate : kCleanupModeLabels.allCases()) {
    const std::string label(kCleanupModeLabels.rawValue(candidate));
    if (historyModeOf(1, {label}) == *mode) return hud::qt(label);
  }
  for (const AIPromptTemplate candidate : kAIPromptTemplateLabels.allCases()) {
    const std::string label(kAIPromptTemplateLabels.rawValue(candidate));
    if (historyModeOf(1, {label}) == *mode) return hud::qt(label);
  }
  QString shown = hud::qt(*mode);
  shown[0] = shown[0].toUpper();
  return shown;
}

// When the entry was made, and how.
QString metaText(const VoiceHistoryItem& item) {
  QString meta = whenText(item.timestamp);
  if (const QString mode = modeText(item.mode); !mode.isEmpty()) meta += QStringLiteral("  ·  ") + mode;
  return meta;
}

// A raised panel whose border lights up under the pointer.
QFrame* makeRowPanel(QWidget* parent) {
  auto* row = hud::makeRaisedPanel(QStringLiteral("historyRow"), parent);
  row->setStyleSheet(
      row->styleSheet() +
      QStringLiteral("#historyRow:hover { border-color: %1; }").arg(design::css(design::colour::surfaceHover)));
  return row;
}

}  // namespace

HistoryView::HistoryView(VoiceVM& vm, VoiceHistoryStore& history, std::function<void(const std::string&)> copyText,
                         QWidget* parent)
    : QWidget(parent), vm_(vm), history_(history), copyText_(std::move(copyText)) {
  setAccessibleName(QStringLiteral("History"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(design::spacing::l, design::spacing::m, design::spacing::xs, design::spacing::l);
  layout->setSpacing(design::spacing::m);

  auto* header = new QWidget(this);
  auto* headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(0, 0, design::spacing::m, 0);
  headerLayout->addWidget(
      hud::makeLabel(QStringLiteral("History"), design::type::title, design::colour::textPrimary, header));
  headerLayout->addStretch(1);
  clearButton_ =
      hud::makeButton(hud::ButtonKind::plain, QStringLiteral("Clear all"), QStringLiteral("Clear history"), header);
  QObject::connect(clearButton_, &QPushButton::clicked, this, [this] {
    if (!clearArmed_) {
      setClearArmed(true);
      return;
    }
    setClearArmed(false);
    history_.clear();
  });
  headerLayout->addWidget(clearButton_);
  layout->addWidget(header);

  const auto list =
      hud::makeScrollingList(this, QMargins(0, 0, design::spacing::m - design::spacing::xs, 0), design::spacing::s);
  rowsLayout_ = list.rows;
  emptyNote_ = hud::makeLabel(QStringLiteral("Nothing here yet. Texts you insert or copy from the HUD show up here."),
                              design::type::body, design::colour::textTertiary, rowsLayout_->parentWidget());
  emptyNote_->setWordWrap(true);
  emptyNote_->setAlignment(Qt::AlignCenter);
  emptyNote_->setContentsMargins(design::spacing::xl, design::spacing::xxl * 2, design::spacing::xl, 0);
  // First in the list, so that the rows added before the closing stretch follow it.
  rowsLayout_->insertWidget(0, emptyNote_);
  layout->addWidget(list.scroll, 1);

  subscription_ = history_.items.observe([this](const std::vector<VoiceHistoryItem>& items) { rebuild(items); });
  rebuild(history_.items.get());
}

void HistoryView::hideEvent(QHideEvent* event) {
  setClearArmed(false);
  QWidget::hideEvent(event);
}

void HistoryView::setClearArmed(bool armed) {
  clearArmed_ = armed;
  clearButton_->setText(armed ? QStringLiteral("Clear all entries?") : QStringLiteral("Clear all"));
  clearButton_->setAccessibleName(armed ? QStringLiteral("Confirm clear history") : QStringLiteral("Clear history"));
}

HistoryView::ShownRow HistoryView::buildRow(const VoiceHistoryItem& item, QWidget* parent) {
  auto* row = makeRowPanel(parent);
  row->setAccessibleName(QStringLiteral("History entry: %1").arg(hud::qt(item.text)));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(design::spacing::m, design::spacing::s, design::spacing::s, design::spacing::s);
  layout->setSpacing(design::spacing::s);

  auto* texts = new QWidget(row);
  auto* textsLayout = hud::makeFlushLayout<QVBoxLayout>(texts, design::spacing::xxs);
  auto* text =
      hud::makeLabel(preview(item.text), design::type::body, design::colour::textPrimary, texts, hud::qt(item.text));
  text->setWordWrap(true);
  textsLayout->addWidget(text);
  auto* meta = hud::makeLabel(metaText(item), design::type::caption, design::colour::textTertiary, texts);
  textsLayout->addWidget(meta);
  layout->addWidget(texts, 1);

  auto* insert = hud::makeButton(hud::ButtonKind::raised, QStringLiteral("Insert"), QStringLiteral("Insert"), row);
  QObject::connect(insert, &QPushButton::clicked, this, [this, item] { vm_.onInsertHistory(item); });
  auto* copy = hud::makeButton(hud::ButtonKind::plain, QStringLiteral("Copy"), QStringLiteral("Copy"), row);
  QObject::connect(copy, &QPushButton::clicked, this, [this, text = item.text] {
    if (copyText_) copyText_(text);
  });
  auto* remove = hud::makeButton(hud::ButtonKind::plain, QStringLiteral("Remove"), QStringLiteral("Remove"), row);
  QObject::connect(remove, &QPushButton::clicked, this, [this, id = item.id] { history_.remove(id); });
  for (auto* button : {insert, copy, remove}) layout->addWidget(button, 0, Qt::AlignVCenter);
  return {item, row, meta};
}

// Each entry keeps its row while it stays in the list: a new entry builds one row instead of the whole list, which
// spared the main thread little and left the heap a little fuller after every dictation.
void HistoryView::rebuild(const std::vector<VoiceHistoryItem>& items) {
  std::vector<ShownRow> shown;
  shown.reserve(items.size());
  for (const VoiceHistoryItem& item : items) {
    const auto kept = std::find_if(rows_.begin(), rows_.end(), [&](const ShownRow& row) { return row.item == item; });
    if (kept != rows_.end()) {
      // The day may have changed since: today's entries show the time only.
      kept->meta->setText(metaText(item));
      shown.push_back(*kept);
      rows_.erase(kept);
    } else {
      shown.push_back(buildRow(item, rowsLayout_->parentWidget()));
    }
  }
  for (const ShownRow& gone : rows_) hud::discardLater(gone.widget);
  rows_.clear();
  // In the list's order, newest first, before the closing stretch.
  for (const ShownRow& row : shown) rowsLayout_->removeWidget(row.widget);
  for (ShownRow& row : shown) {
    rowsLayout_->insertWidget(rowsLayout_->count() - 1, row.widget);
    row.widget->show();
    rows_.push_back(std::move(row));
  }
  emptyNote_->setVisible(items.empty());
  clearButton_->setEnabled(!items.empty());
  if (items.empty()) setClearArmed(false);
}

}  // namespace quillet::dictate
