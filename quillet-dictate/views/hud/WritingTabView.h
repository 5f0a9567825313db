#pragma once

#include <QWidget>

#include <map>
#include <vector>

#include "common/runtime/ObserverList.h"
#include "quillet-dictate/grammar/GrammarError.h"
#include "quillet-dictate/hud/WritingStylePreset.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quillet::dictate {

class VoiceVM;

// The writing tab: the text pulled from the focused field in an editable box, the issues found in it with their
// fixes, the five styles, and regenerate and insert.
class WritingTabView : public QWidget {
 public:
  explicit WritingTabView(VoiceVM& vm, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Makes the issues list exactly as tall as its first two rows, so that no row shows cut in half.
  void fitIssuesList();
  QWidget* buildIssues();
  QWidget* buildStyles();
  QWidget* buildActionBar();
  void refresh();
  void refreshIssues();

  VoiceVM& vm_;
  QLabel* statusLabel_ = nullptr;
  QPlainTextEdit* editor_ = nullptr;
  // Set while the box is being filled from the model, so that the fill is not written back as an edit.
  bool fillingEditor_ = false;
  QWidget* issuesPanel_ = nullptr;
  QScrollArea* issuesScroll_ = nullptr;
  QVBoxLayout* issuesLayout_ = nullptr;
  std::vector<QWidget*> issueRows_;
  std::vector<GrammarError> shownIssues_;
  QPushButton* fixAllButton_ = nullptr;
  std::map<WritingStylePreset, QPushButton*> styleChips_;
  QPushButton* checkButton_ = nullptr;
  QPushButton* regenerateButton_ = nullptr;
  QPushButton* insertButton_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

}  // namespace quillet::dictate
