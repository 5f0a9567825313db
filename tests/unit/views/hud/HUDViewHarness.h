#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/runtime/NotificationCenter.h"
#include "platform/HttpClient.h"
#include "platform/fake/MemoryDefaultsStore.h"
#include "platform/fake/VirtualMainLoop.h"
#include "quillet-dictate/backend/AuthService.h"
#include "quillet-dictate/history/VoiceHistoryStore.h"
#include "quillet-dictate/hud/AccountAuthCard.h"
#include "quillet-dictate/hud/VoiceVM.h"
#include "quillet-dictate/shell/SettingsManager.h"
#include "quillet-dictate/shell/VxLog.h"
#include "quillet-dictate/views/hud/HUDView.h"
#include "quillet-dictate/waveform/VoiceLevels.h"
#include "tests/support/TemporaryDirectory.h"

namespace quillet::dictate::test {

// The widgets under `root` of type T (the views have no meta-object of their own, so qobject_cast cannot tell them).
template <class T>
std::vector<T*> widgetsOf(QWidget* root) {
  std::vector<T*> found;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    if (auto* typed = dynamic_cast<T*>(widget)) found.push_back(typed);
  }
  return found;
}

template <class T>
T* onlyWidgetOf(QWidget* root) {
  const auto found = widgetsOf<T>(root);
  EXPECT_EQ(found.size(), 1U);
  return found.empty() ? nullptr : found.front();
}

// The widgets of type T under `root` that a user sees now and a screen reader calls `name`.
template <class T = QWidget>
std::vector<T*> shownNamed(QWidget* root, const QString& name) {
  std::vector<T*> found;
  for (T* widget : widgetsOf<T>(root)) {
    if (widget->accessibleName() == name && widget->isVisible()) found.push_back(widget);
  }
  return found;
}

// The one shown widget of type T named `name` under `root`; a failure names what was missing.
template <class T = QWidget>
T* shown(QWidget* root, const QString& name) {
  const auto found = shownNamed<T>(root, name);
  EXPECT_EQ(found.size(), 1U) << "shown widgets named \"" << name.toStdString() << "\"";
  return found.empty() ? nullptr : found.front();
}

// Lets the deferred deletions of rebuilt lists happen, as the event loop would between two clicks.
inline void settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// Holds every request until the test answers it, as a slow server would.
class ScriptedHttpClient final : public platform::HttpClient {
 public:
  platform::HttpCall start(platform::HttpRequest request, Completion completion) override {
    requests.push_back(std::move(request));
    pending_.push_back(std::move(completion));
    return {};
  }

  // Answers the oldest open request.
  void answer(int status, std::string body) {
    ASSERT_FALSE(pending_.empty());
    auto completion = std::move(pending_.front());
    pending_.erase(pending_.begin());
    completion(platform::HttpResponse{status, std::move(body), {}});
  }

  std::vector<platform::HttpRequest> requests;

 private:
  std::vector<Completion> pending_;
};

// The HUD on in-memory settings and history, with a record of every action its view reported.
struct HUDHarness {
  // With the account form, sign-ins go to `http`, which answers only when the test says so.
  explicit HUDHarness(bool withAccountForm = false)
      : view(vm, history, settings, withAccountForm ? AccountAuthCard::create(auth) : nullptr) {
    vm.onInsert = [this] { reported.push_back("insert"); };
    vm.onCopy = [this] { reported.push_back("copy"); };
    vm.onDismiss = [this] { reported.push_back("dismiss"); };
    vm.onStop = [this] { reported.push_back("stop"); };
    vm.onStartSpeak = [this] { reported.push_back("startSpeak"); };
    vm.onCleanup = [this](CleanupMode mode) {
      reported.push_back("cleanup " + std::string(kCleanupModeRawValues.rawValue(mode)));
    };
    vm.onAITemplate = [this](AIPromptTemplate promptTemplate) {
      reported.push_back("aiTemplate " + std::string(kAIPromptTemplateRawValues.rawValue(promptTemplate)));
    };
    vm.onCustomPrompt = [this](const std::string& text) { reported.push_back("customPrompt " + text); };
    vm.onCustomPromptMic = [this] { reported.push_back("customPromptMic"); };
    vm.onGenerate = [this] { reported.push_back("generate"); };
    vm.onInsertHistory = [this](const VoiceHistoryItem& item) { reported.push_back("insertHistory " + item.id); };
    vm.onSubmitTypedIntent = [this](const std::string& text) { reported.push_back("submitTypedIntent " + text); };
    vm.onStartContextVoice = [this] { reported.push_back("startContextVoice"); };
    vm.onWritingCheck = [this] { reported.push_back("writingCheck"); };
    vm.onWritingFix = [this](const GrammarError& issue) { reported.push_back("writingFix " + issue.id); };
    vm.onWritingFixAll = [this] { reported.push_back("writingFixAll"); };
    vm.onWritingInsert = [this] { reported.push_back("writingInsert"); };
    vm.onWritingApplyStyle = [this](WritingStylePreset preset) {
      reported.push_back("writingApplyStyle " + std::string(kWritingStylePresetRawValues.rawValue(preset)));
    };
    vm.onWritingRegenerate = [this] { reported.push_back("writingRegenerate"); };
    vm.onWritingActivated = [this] { reported.push_back("writingActivated"); };
    vm.onTabChange = [this](HUDTab tab) {
      reported.push_back("tabChange " + std::string(kHUDTabRawValues.rawValue(tab)));
    };
    vm.onPickActionOption = [this](const std::string& label) { reported.push_back("pickActionOption " + label); };
    vm.onRegenerateComposed = [this] { reported.push_back("regenerateComposed"); };
    vm.onHeaderDragChanged = [this](double width, double height) {
      reported.push_back("headerDrag " + std::to_string(int(width)) + " " + std::to_string(int(height)));
    };
    vm.onHeaderDragEnded = [this] { reported.push_back("headerDragEnded"); };
    view.copyText = [this](const std::string& text) { copied.push_back(text); };
    view.show();
  }

  platform::fake::MemoryDefaultsStore store;
  NotificationCenter notifications;
  SettingsManager settings{store, notifications, SettingsDefaults{"https://origin.test", "anon"}};
  ScriptedHttpClient http;
  AuthService auth{http, settings};
  platform::fake::VirtualMainLoop loop;
  VoiceLevels levels{loop};
  VoiceVM vm{settings, levels};
  quillet::test::TemporaryDirectory folder;
  VxLog log{folder.path() / "vessio.log", loop, [](std::string_view) {}};
  VoiceHistoryStore history{store, loop, log};
  std::vector<std::string> reported;
  std::vector<std::string> copied;
  HUDView view;
};

}  // namespace quillet::dictate::test
