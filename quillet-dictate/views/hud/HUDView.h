#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/runtime/ObserverList.h"
#include "quillet-dictate/hud/HUDTab.h"

class QStackedWidget;

namespace quillet::dictate {

class AccountAuthCard;
class ActionTabView;
class HistoryView;
class HUDHeader;
class HUDSettingsView;
class SettingsManager;
class SpeakTabView;
class VoiceHistoryStore;
class VoiceVM;
class WritingTabView;

// The content of the HUD window: the header with its tabs and buttons over the active tab, or over the settings or
// the history when one of them is open. It paints its own rounded card, so it looks the same on a translucent window
// and inside a rectangular mask. It reads the model and reports the user's actions through the model's callbacks.
class HUDView : public QWidget {
 public:
  // Logical points.
  static constexpr int kWidth = 580;
  static constexpr int kHeight = 510;

  // The model, the history and the settings must outlive the view. Without an account card no sign-in form is shown.
  HUDView(VoiceVM& vm, VoiceHistoryStore& history, SettingsManager& settings,
          std::shared_ptr<AccountAuthCard> accountCard, QWidget* parent = nullptr);
  ~HUDView() override;

  HUDView(const HUDView&) = delete;
  HUDView& operator=(const HUDView&) = delete;

  // Puts a history entry's text on the clipboard, replacing what it held. Defaults to the desktop's clipboard.
  std::function<void(const std::string&)> copyText;
  // The settings' "Sign out". Defaults to forgetting the stored token pair, access token first, as the session client
  // does; no request is sent.
  std::function<void()> signOut;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void showCurrentPage();
  // The writing tab fills itself from the focused field whenever it comes into view.
  void noteWritingTabShown();

  VoiceVM& vm_;
  HUDHeader* header_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  WritingTabView* writingTab_ = nullptr;
  SpeakTabView* speakTab_ = nullptr;
  ActionTabView* actionTab_ = nullptr;
  HUDSettingsView* settingsView_ = nullptr;
  HistoryView* historyView_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

}  // namespace quillet::dictate
