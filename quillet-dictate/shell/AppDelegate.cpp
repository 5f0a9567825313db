#include "quillet-dictate/shell/AppDelegate.h"

#include "common/runtime/Weakly.h"
#include "quillet-dictate/shell/NotificationNames.h"
#include "quillet-dictate/shell/SettingsKeys.h"

namespace quillet::dictate {

std::shared_ptr<AppDelegate> AppDelegate::create(Dependencies dependencies) {
  return std::shared_ptr<AppDelegate>(new AppDelegate(dependencies));
}

AppDelegate::AppDelegate(Dependencies dependencies) : dependencies_(dependencies) {}

void AppDelegate::applicationDidFinishLaunching() {
  auto& d = dependencies_;
  d.log.log(std::string("🚀 Vessio launch. AXIsProcessTrusted=") + (d.accessibility.isTrusted() ? "true" : "false"));

  d.indicator.onVoiceRequested = weakly(shared_from_this(), [](AppDelegate& self) { self.dependencies_.hud.toggle(); });

  // The capsule's finish button stops and inserts exactly as the shortcut does; its cancel inserts nothing.
  d.recordingPanel.onFinish = weakly(shared_from_this(), [](AppDelegate& self) { self.dependencies_.hud.toggle(); });
  d.recordingPanel.onCancel = weakly(shared_from_this(), [](AppDelegate& self) {
    self.dependencies_.log.log("✕ CANCEL: user dismissed the card — no insert");
    self.dependencies_.hud.dismissHUD();
  });
  const std::weak_ptr<AppDelegate> weakSelf = shared_from_this();
  const auto anchorRule = [weakSelf]() -> std::optional<platform::ScreenRect> {
    const auto self = weakSelf.lock();
    return self ? self->anchor() : std::nullopt;
  };
  d.recordingPanel.anchorProvider = anchorRule;
  stateMirror_ = std::make_unique<RecordingStateMirror>(d.hud.vm().isRecording, d.hud.vm().isWorking,
                                                        d.indicator.vm().isRecording, d.recordingPanel, d.hostOutput,
                                                        d.mainLoop);
  d.hud.anchorFrameProvider = anchorRule;

  d.shortcut.registerHotkey();

  d.prefs.onChange = weakly(shared_from_this(), [](AppDelegate& self, const DictatePrefs& preferences) {
    self.applyPreferences(preferences);
  });
  // Watching first: a change the host makes just as the agent starts is then read, not lost between the two.
  d.prefs.beginWatching();
  d.prefs.load();

  // The agent never shows an onboarding window; the host reads this to know it was started.
  if (const auto stored = d.defaults.set(settings_key::kOnboardingDone, true); stored.failed()) {
    d.log.log("⚠️ could not store onboardingDone: " + stored.error().description());
  }

  trustWait_ = std::make_unique<AccessibilityTrustWait>(
      d.accessibility, d.mainLoop, d.log, weakly(shared_from_this(), [](AppDelegate& self) { self.startMonitor(); }));
  trustWait_->start();

  openSettingsRequests_ = d.notifications.addObserver(
      notification::kOpenSettings, weakly(shared_from_this(), [](AppDelegate& self, const std::any&) {
        // Posted by any sender on any thread; the HUD is opened from the main loop.
        self.dependencies_.mainLoop.post(
            weakly(self.shared_from_this(), [](AppDelegate& target) { target.openSettings(); }));
      }));
  capsuleVisibilityChanges_ = d.notifications.addObserver(
      notification::kCapsuleVisibilityChanged, weakly(shared_from_this(), [](AppDelegate& self, const std::any&) {
        self.dependencies_.mainLoop.post(weakly(self.shared_from_this(), [](AppDelegate& target) {
          target.applyCapsuleVisibilityPreference();
        }));
      }));
}

std::optional<platform::ScreenRect> AppDelegate::anchor() const {
  auto& indicator = dependencies_.indicator;
  if (indicator.panel().isVisible()) return indicator.panelFrame();
  if (indicator.lastFieldFrame() != platform::ScreenRect{}) return indicator.lastFieldFrame();
  return std::nullopt;
}

void AppDelegate::triggerDictation() {
  auto& d = dependencies_;
  const auto& element = d.monitor.currentElement();
  if (!element.isNone()) d.indicator.syncFocusedElement(element, d.monitor.geometry().preferredPillFrame(element));
  d.hud.toggle();
}

void AppDelegate::applyPreferences(const DictatePrefs& preferences) {
  dependencies_.shortcut.setHotkey(preferences.hotkey.kind);
  if (dependencies_.settings.showCapsuleAutomatically.get() != preferences.floatingMic) {
    dependencies_.settings.showCapsuleAutomatically.set(preferences.floatingMic);
  }
}

void AppDelegate::openSettings() {
  openSettingsWork_ =
      dependencies_.mainLoop.after(kOpenSettingsDelaySeconds, weakly(shared_from_this(), [](AppDelegate& self) {
                                     self.dependencies_.hud.openHUDWithoutRecording(HUDTab::writing, false, false);
                                   }));
}

void AppDelegate::startMonitor() {
  auto& d = dependencies_;
  d.log.log("🟢 Monitor starting");
  d.monitor.onFieldFocused = weakly(shared_from_this(), [](AppDelegate& self,
                                                           const platform::AccessibilityElement& element,
                                                           const platform::ScreenRect& frame) {
    self.dependencies_.mainLoop.post(weakly(self.shared_from_this(), [element, frame](AppDelegate& target) {
      target.fieldFocused(element, frame);
    }));
  });
  d.monitor.onTextChanged = weakly(shared_from_this(), [](AppDelegate& self, const std::string& text) {
    self.dependencies_.mainLoop.post(weakly(self.shared_from_this(), [text](AppDelegate& target) {
      auto& indicator = target.dependencies_.indicator;
      if (target.dependencies_.settings.showCapsuleAutomatically.get() && indicator.panel().isVisible()) {
        indicator.scheduleGrammarCheck(text);
      }
    }));
  });
  d.monitor.onFieldLost = weakly(shared_from_this(), [](AppDelegate& self) {
    self.dependencies_.mainLoop.post(
        weakly(self.shared_from_this(), [](AppDelegate& target) { target.dependencies_.indicator.detach(); }));
  });
  d.monitor.start();
}

void AppDelegate::fieldFocused(const platform::AccessibilityElement& element, const platform::ScreenRect& frame) {
  // Known to the capsule even when it stays hidden: the recording capsule anchors to it.
  dependencies_.indicator.syncFocusedElement(element, frame);
  showOrHideCapsule(element, frame);
}

void AppDelegate::showOrHideCapsule(const platform::AccessibilityElement& element, const platform::ScreenRect& frame) {
  auto& d = dependencies_;
  if (d.settings.showCapsuleAutomatically.get() && d.monitor.shouldShowPill(element, frame)) {
    d.indicator.syncFocusedElement(element, frame);
    d.indicator.panel().orderFront();
    d.indicator.positionBadge(frame);
  } else {
    d.indicator.hideCapsule();
  }
}

void AppDelegate::applyCapsuleVisibilityPreference() {
  auto& d = dependencies_;
  const auto& element = d.monitor.currentElement();
  if (element.isNone()) {
    d.indicator.hideCapsule();
    return;
  }
  const auto frame = d.monitor.geometry().preferredPillFrame(element);
  d.indicator.syncFocusedElement(element, frame);
  showOrHideCapsule(element, frame);
}

}  // namespace quillet::dictate
