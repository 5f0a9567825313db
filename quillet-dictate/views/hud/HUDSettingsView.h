#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "common/runtime/ObserverList.h"
#include "quillet-dictate/shell/CheckTrigger.h"
#include "quillet-dictate/shell/WritingStyle.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillet::dictate {

class AccountAuthCard;
class HUDSwitch;
class SettingsManager;
class VoiceVM;

// The HUD's settings: the dictation switches, the writing style, the grammar check, and the account (the signed-in
// row, or the form to sign in when there is one to show). The default rewrite and template are the host
// application's to set; the agent only reads them.
class HUDSettingsView : public QWidget {
 public:
  // `signOut` ends the session when the user asks to; `accountCard` may be null, and then no form is offered.
  HUDSettingsView(VoiceVM& vm, SettingsManager& settings, std::shared_ptr<AccountAuthCard> accountCard,
                  std::function<void()> signOut, QWidget* parent = nullptr);

 private:
  QWidget* buildDictationSection();
  QWidget* buildWritingStyleSection();
  QWidget* buildGrammarSection();
  QWidget* buildAccountSection(std::shared_ptr<AccountAuthCard> accountCard);
  void refresh();

  VoiceVM& vm_;
  SettingsManager& settings_;
  std::function<void()> signOut_;
  HUDSwitch* autoInsertSwitch_ = nullptr;
  HUDSwitch* smartModeSwitch_ = nullptr;
  HUDSwitch* capsuleSwitch_ = nullptr;
  HUDSwitch* grammarSwitch_ = nullptr;
  std::map<WritingStyle, QPushButton*> writingStyleChips_;
  std::map<CheckTrigger, QPushButton*> checkTriggerChips_;
  QLabel* writingStyleSubtitle_ = nullptr;
  QWidget* signedInRow_ = nullptr;
  QLabel* signedInText_ = nullptr;
  QWidget* accountForm_ = nullptr;
  QLabel* signedOutNote_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

}  // namespace quillet::dictate
