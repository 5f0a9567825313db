#pragma once

#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include "common/runtime/ObserverList.h"
#include "quillet-dictate/backend/AIPromptTemplate.h"
#include "quillet-dictate/backend/CleanupMode.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillet::dictate {

class HUDIconButton;
class SettingsManager;
class VoiceVM;

// The speak tab: the live transcript and the result with its versions, the rewrites and AI templates, the custom
// instruction, and the record, insert and copy actions.
class SpeakTabView : public QWidget {
 public:
  SpeakTabView(VoiceVM& vm, SettingsManager& settings, QWidget* parent = nullptr);

 private:
  QWidget* buildStatusRow();
  QWidget* buildTranscript();
  QWidget* buildRewriteRow();
  QWidget* buildTemplateRow();
  QWidget* buildPromptRow();
  QWidget* buildActionBar();
  void submitCustomPrompt();
  void refresh();
  void refreshVersions();

  VoiceVM& vm_;
  SettingsManager& settings_;
  QWidget* statusDot_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QPushButton* autoInsertChip_ = nullptr;
  QPushButton* smartModeChip_ = nullptr;
  QLabel* transcript_ = nullptr;
  QWidget* versionsRow_ = nullptr;
  QHBoxLayout* versionsLayout_ = nullptr;
  std::vector<QPushButton*> versionChips_;
  // The versions the chips were built for, so that other changes do not rebuild them.
  std::vector<std::string> shownAlternatives_;
  std::vector<std::string> shownLabels_;
  std::map<CleanupMode, QPushButton*> modeChips_;
  std::map<AIPromptTemplate, QPushButton*> templateChips_;
  QWidget* promptRow_ = nullptr;
  QLineEdit* promptField_ = nullptr;
  HUDIconButton* promptMic_ = nullptr;
  HUDIconButton* recordButton_ = nullptr;
  QLabel* recordCaption_ = nullptr;
  QPushButton* generateButton_ = nullptr;
  QPushButton* copyButton_ = nullptr;
  QPushButton* insertButton_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

}  // namespace quillet::dictate
