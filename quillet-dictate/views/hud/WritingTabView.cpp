#include "quillet-dictate/views/hud/WritingTabView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "quillet-dictate/hud/VoiceVM.h"
#include "quillet-dictate/views/StyleSheets.h"
#include "quillet-dictate/views/hud/HUDControls.h"

namespace quillet::dictate {

namespace {

constexpr int kRowCaptionWidth = design::spacing::xxl + design::spacing::l;
constexpr int kMinimumEditorHeight = 3 * design::spacing::xxl;
// Two issues show at once, whole; more scroll.
constexpr std::size_t kVisibleIssues = 2;

QString styleTitle(WritingStylePreset preset) {
  QString raw = hud::qt(kWritingStylePresetRawValues.rawValue(preset));
  if (!raw.isEmpty()) raw[0] = raw[0].toUpper();
  return raw;
}

// "original → corrected", as the issue reads in its row.
QString fixTitle(const GrammarError& issue) {
  return QStringLiteral("%1 → %2").arg(hud::qt(issue.original), hud::qt(issue.corrected));
}

}  // namespace

WritingTabView::WritingTabView(VoiceVM& vm, QWidget* parent) : QWidget(parent), vm_(vm) {
  setAccessibleName(QStringLiteral("Writing"));
  auto* layout = hud::makeTabLayout(this);

  auto* statusRow = new QWidget(this);
  auto* statusLayout = hud::makeFlushLayout<QHBoxLayout>(statusRow, design::spacing::s);
  statusLayout->addWidget(
      hud::makeLabel(QStringLiteral("Your text"), design::type::label, design::colour::textSecondary, statusRow));
  statusLayout->addStretch(1);
  statusLabel_ = hud::makeLabel({}, design::type::caption, design::colour::textTertiary, statusRow);
  statusLayout->addWidget(statusLabel_);
  layout->addWidget(statusRow);

  editor_ = new QPlainTextEdit(this);
  editor_->setAccessibleName(QStringLiteral("Writing text"));
  editor_->setPlaceholderText(QStringLiteral("Click into a text field, or type or paste text here."));
  editor_->setStyleSheet(design::textFieldStyle() + design::flatScrollAreaStyle());
  editor_->setFont(design::font(design::type::body));
  editor_->setMinimumHeight(kMinimumEditorHeight);
  QObject::connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
    if (!fillingEditor_) vm_.writingText.set(editor_->toPlainText().toStdString());
  });
  layout->addWidget(editor_, 1);
  layout->addWidget(buildIssues());
  layout->addWidget(buildStyles());
  layout->addWidget(buildActionBar());

  hud::watch(
      subscriptions_, [this] { refresh(); }, vm_.writingText, vm_.writingSource, vm_.writingIssues, vm_.writingChecking,
      vm_.writingStyle, vm_.writingStyleApplying);
  refresh();
}

QWidget* WritingTabView::buildIssues() {
  issuesPanel_ = hud::makeRaisedPanel(QStringLiteral("issuesPanel"), this);
  issuesPanel_->setAccessibleName(QStringLiteral("Issues"));
  auto* panelLayout = new QVBoxLayout(issuesPanel_);
  panelLayout->setContentsMargins(design::spacing::m, design::spacing::s, design::spacing::s, design::spacing::s);
  panelLayout->setSpacing(design::spacing::xs);

  auto* header = new QWidget(issuesPanel_);
  auto* headerLayout = hud::makeFlushLayout<QHBoxLayout>(header, design::spacing::s);
  headerLayout->addWidget(
      hud::makeLabel(QStringLiteral("Suggestions"), design::type::label, design::colour::textSecondary, header));
  headerLayout->addStretch(1);
  fixAllButton_ = hud::makeButton(hud::ButtonKind::plain, QStringLiteral("Fix all"), QStringLiteral("Fix all"), header);
  QObject::connect(fixAllButton_, &QPushButton::clicked, this, [this] { vm_.onWritingFixAll(); });
  headerLayout->addWidget(fixAllButton_);
  panelLayout->addWidget(header);

  const auto issues = hud::makeScrollingList(issuesPanel_, QMargins(0, 0, design::spacing::s, 0), design::spacing::xs);
  issuesScroll_ = issues.scroll;
  issuesLayout_ = issues.rows;
  panelLayout->addWidget(issuesScroll_);
  return issuesPanel_;
}

QWidget* WritingTabView::buildStyles() {
  auto* row = new QWidget(this);
  auto* layout = hud::makeFlushLayout<QHBoxLayout>(row, design::spacing::s);
  layout->addWidget(hud::makeRowCaption(QStringLiteral("Style"), kRowCaptionWidth, row));
  const auto describe = [](WritingStylePreset preset) {
    const QString title = styleTitle(preset);
    return hud::ChipLabel{title, QStringLiteral("Style: %1").arg(title)};
  };
  styleChips_ = hud::addChoiceChips(layout, kWritingStylePresetRawValues.allCases(), describe, this,
                                    [this](WritingStylePreset preset) {
                                      vm_.onWritingApplyStyle(preset);
                                      refresh();
                                    });
  return row;
}

QWidget* WritingTabView::buildActionBar() {
  auto* bar = new QWidget(this);
  auto* layout = hud::makeFlushLayout<QHBoxLayout>(bar, design::spacing::s);
  checkButton_ =
      hud::makeButton(hud::ButtonKind::plain, QStringLiteral("Check again"), QStringLiteral("Check again"), bar);
  QObject::connect(checkButton_, &QPushButton::clicked, this, [this] { vm_.onWritingCheck(); });
  regenerateButton_ = hud::makeButton(hud::ButtonKind::secondary, QStringLiteral("Regenerate"),
                                      QStringLiteral("Regenerate style"), bar);
  QObject::connect(regenerateButton_, &QPushButton::clicked, this, [this] { vm_.onWritingRegenerate(); });
  insertButton_ =
      hud::makeButton(hud::ButtonKind::primary, QStringLiteral("Insert"), QStringLiteral("Insert writing"), bar);
  QObject::connect(insertButton_, &QPushButton::clicked, this, [this] { vm_.onWritingInsert(); });
  layout->addWidget(checkButton_);
  layout->addStretch(1);
  layout->addWidget(regenerateButton_);
  layout->addWidget(insertButton_);
  return bar;
}

void WritingTabView::refresh() {
  const QString text = hud::qt(vm_.writingText.get());
  if (editor_->toPlainText() != text) {
    fillingEditor_ = true;
    editor_->setPlainText(text);
    fillingEditor_ = false;
  }
  const bool hasText = !text.trimmed().isEmpty();
  const auto issues = vm_.writingIssues.get();
  QString status;
  if (vm_.writingStyleApplying.get()) {
    status = QStringLiteral("Rewriting…");
  } else if (vm_.writingChecking.get()) {
    status = QStringLiteral("Checking…");
  } else if (!issues.empty()) {
    status = issues.size() == 1 ? QStringLiteral("1 suggestion") : QStringLiteral("%1 suggestions").arg(issues.size());
  } else if (hasText) {
    status = QStringLiteral("Looks good");
  }
  statusLabel_->setText(status);
  statusLabel_->setAccessibleName(status.isEmpty() ? QStringLiteral("Writing status") : status);

  refreshIssues();
  for (const auto& [preset, chip] : styleChips_) {
    chip->setChecked(preset == vm_.writingStyle.get());
    chip->setEnabled(hasText);
  }
  checkButton_->setEnabled(hasText && !vm_.writingChecking.get());
  regenerateButton_->setEnabled(hasText);
  insertButton_->setEnabled(hasText);
}

void WritingTabView::fitIssuesList() {
  // The rows wrap their explanations, so their heights depend on the width the list has now.
  const QMargins margins = issuesLayout_->contentsMargins();
  const int rowWidth = issuesScroll_->viewport()->width() - margins.left() - margins.right();
  const std::size_t visibleRows = std::min(issueRows_.size(), kVisibleIssues);
  int listHeight = 0;
  for (std::size_t index = 0; index < visibleRows; ++index) {
    QWidget* row = issueRows_[index];
    // Measured with the style sheets applied, which set the buttons' heights.
    row->ensurePolished();
    if (index > 0) listHeight += issuesLayout_->spacing();
    listHeight += row->hasHeightForWidth() ? row->heightForWidth(rowWidth) : row->sizeHint().height();
  }
  issuesScroll_->setFixedHeight(listHeight);
}

void WritingTabView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitIssuesList();
}

void WritingTabView::refreshIssues() {
  const auto issues = vm_.writingIssues.get();
  issuesPanel_->setVisible(!issues.empty());
  if (issues == shownIssues_) return;
  shownIssues_ = issues;
  hud::discardAllLater(issueRows_);
  for (const GrammarError& issue : issues) {
    auto* row = new QWidget(issuesLayout_->parentWidget());
    auto* rowLayout = hud::makeFlushLayout<QHBoxLayout>(row, design::spacing::s);
    auto* texts = new QWidget(row);
    auto* textsLayout = hud::makeFlushLayout<QVBoxLayout>(texts, 0);
    auto* title = hud::makeLabel(fixTitle(issue), design::type::body, design::colour::textPrimary, texts);
    title->setTextFormat(Qt::PlainText);
    textsLayout->addWidget(title);
    if (!issue.explanation.empty()) {
      auto* explanation =
          hud::makeLabel(hud::qt(issue.explanation), design::type::caption, design::colour::textTertiary, texts);
      explanation->setWordWrap(true);
      textsLayout->addWidget(explanation);
    }
    rowLayout->addWidget(texts, 1);
    auto* fix = hud::makeButton(hud::ButtonKind::raised, QStringLiteral("Fix"),
                                QStringLiteral("Fix: %1").arg(fixTitle(issue)), row);
    fix->setToolTip(hud::qt(issue.explanation));
    QObject::connect(fix, &QPushButton::clicked, this, [this, issue] { vm_.onWritingFix(issue); });
    rowLayout->addWidget(fix, 0, Qt::AlignVCenter);
    hud::addRow(issuesLayout_, row, issueRows_);
  }
  fitIssuesList();
}

}  // namespace quillet::dictate
