#include "quillet-dictate/views/hud/HistoryView.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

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

HistoryView::Row& HistoryView::buildRow() {
  auto row = std::make_unique<Row>();
  Row* const shown = row.get();
  row->panel = makeRowPanel(rowsLayout_->parentWidget());
  auto* layout = new QHBoxLayout(row->panel);
  layout->setContentsMargins(design::spacing::m, design::spacing::s, design::spacing::s, design::spacing::s);
  layout->setSpacing(design::spacing::s);

  auto* texts = new QWidget(row->panel);
  auto* textsLayout = hud::makeFlushLayout<QVBoxLayout>(texts, design::spacing::xxs);
  row->text = hud::makeLabel(QString(), design::type::body, design::colour::textPrimary, texts);
  row->text->setWordWrap(true);
  textsLayout->addWidget(row->text);
  row->meta = hud::makeLabel(QString(), design::type::caption, design::colour::textTertiary, texts);
  textsLayout->addWidget(row->meta);
  layout->addWidget(texts, 1);

  // The buttons act on the entry the row shows when they are clicked.
  auto* insert =
      hud::makeButton(hud::ButtonKind::raised, QStringLiteral("Insert"), QStringLiteral("Insert"), row->panel);
  QObject::connect(insert, &QPushButton::clicked, this, [this, shown] { vm_.onInsertHistory(shown->item); });
  auto* copy = hud::makeButton(hud::ButtonKind::plain, QStringLiteral("Copy"), QStringLiteral("Copy"), row->panel);
  QObject::connect(copy, &QPushButton::clicked, this, [this, shown] {
    if (copyText_) copyText_(shown->item.text);
  });
  auto* remove =
      hud::makeButton(hud::ButtonKind::plain, QStringLiteral("Remove"), QStringLiteral("Remove"), row->panel);
  QObject::connect(remove, &QPushButton::clicked, this, [this, shown] { history_.remove(shown->item.id); });
  for (auto* button : {insert, copy, remove}) layout->addWidget(button, 0, Qt::AlignVCenter);

  rowsLayout_->insertWidget(rowsLayout_->count() - 1, row->panel);
  rows_.push_back(std::move(row));
  return *rows_.back();
}

void HistoryView::fill(Row& row, const VoiceHistoryItem& item) {
  row.item = item;
  const QString text = hud::qt(item.text);
  row.panel->setAccessibleName(QStringLiteral("History entry: %1").arg(text));
  row.text->setText(preview(item.text));
  row.text->setAccessibleName(text);
  // The day may have changed since the row last showed this entry: today's entries show the time only.
  row.meta->setText(metaText(item));
  row.panel->show();
}

// The rows are kept and filled again, newest entry first: building and styling a row for every change cost the main
// thread time and left Qt's style caches a little fuller after every dictation.
void HistoryView::rebuild(const std::vector<VoiceHistoryItem>& items) {
  while (rows_.size() < items.size()) buildRow();
  for (std::size_t index = 0; index < rows_.size(); ++index) {
    if (index < items.size()) {
      fill(*rows_[index], items[index]);
    } else {
      rows_[index]->panel->hide();
    }
  }
  emptyNote_->setVisible(items.empty());
  clearButton_->setEnabled(!items.empty());
  if (items.empty()) setClearArmed(false);
}

}  // namespace quillet::dictate
