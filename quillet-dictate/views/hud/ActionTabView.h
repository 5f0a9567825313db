#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "common/runtime/ObserverList.h"
#include "quillet-dictate/backend/ActionPlan.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace quillet::dictate {

class VoiceVM;

// The action tab: a reply drafted from what is on screen. It shows one state at a time, from the intent the user
// speaks or types, through the plan's directions, to the reply with insert, copy, regenerate and start over.
class ActionTabView : public QWidget {
 public:
  // The states in the order the first that holds is shown.
  enum class State { recording, planning, plan, writing, microphoneOff, reply, idle };

  explicit ActionTabView(VoiceVM& vm, QWidget* parent = nullptr);

  [[nodiscard]] State state() const;

 private:
  QWidget* buildRecordingPage();
  QWidget* buildMessagePage(const QString& message, QLabel** label);
  QWidget* buildPlanPage();
  QWidget* buildMicrophoneOffPage();
  QWidget* buildReplyPage();
  QWidget* buildIdlePage();
  void submitTypedIntent();
  void startOver();
  void refresh();
  void refreshPlan();

  VoiceVM& vm_;
  QLabel* contextLabel_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QLabel* recordingText_ = nullptr;
  QLabel* planReading_ = nullptr;
  QVBoxLayout* optionsLayout_ = nullptr;
  std::vector<QWidget*> optionButtons_;
  std::optional<ActionPlan> shownPlan_;
  QLabel* microphoneOffText_ = nullptr;
  QLabel* replyText_ = nullptr;
  QLabel* errorNote_ = nullptr;
  QPushButton* voiceModeChip_ = nullptr;
  QPushButton* writeModeChip_ = nullptr;
  QWidget* voiceInput_ = nullptr;
  QWidget* writeInput_ = nullptr;
  QLineEdit* intentField_ = nullptr;
  QPushButton* generateButton_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

}  // namespace quillet::dictate
