#pragma once

#include <memory>
#include <optional>
#include <ostream>

#include "common/runtime/NotificationCenter.h"
#include "common/runtime/ObserverList.h"
#include "platform/Accessibility.h"
#include "platform/DefaultsStore.h"
#include "platform/MainLoop.h"
#include "platform/ScreenRect.h"
#include "quillet-dictate/accessibility/AccessibilityMonitor.h"
#include "quillet-dictate/capsule/RecordingPanel.h"
#include "quillet-dictate/hud/VoiceHUD.h"
#include "quillet-dictate/overlay/IndicatorPanel.h"
#include "quillet-dictate/shell/AccessibilityTrustWait.h"
#include "quillet-dictate/shell/DictatePrefsBridge.h"
#include "quillet-dictate/shell/RecordingStateMirror.h"
#include "quillet-dictate/shell/SettingsManager.h"
#include "quillet-dictate/shell/ShortcutRecognizer.h"
#include "quillet-dictate/shell/VxLog.h"

namespace quillet::dictate {

// The agent's launch: it ties the dictation session to the field capsule, the recording capsule, the host's
// {"qlm_mic":…} lines, the shortcut, the host's preferences file, the wait for accessibility and the focus tracker, and
// answers re-opening.
// Every callback it installs holds it weakly. Main thread only.
class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
 public:
  static constexpr double kOpenSettingsDelaySeconds = 0.05;

  // Everything must outlive the delegate.
  struct Dependencies {
    VoiceHUD& hud;
    IndicatorPanel& indicator;
    RecordingPanel& recordingPanel;
    ShortcutRecognizer& shortcut;
    DictatePrefsBridge& prefs;
    SettingsManager& settings;
    platform::DefaultsStore& defaults;
    platform::Accessibility& accessibility;
    AccessibilityMonitor& monitor;
    NotificationCenter& notifications;
    platform::MainLoop& mainLoop;
    const VxLog& log;
    // The host's channel: standard output.
    std::ostream& hostOutput;
  };

  static std::shared_ptr<AppDelegate> create(Dependencies dependencies);

  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  void applicationDidFinishLaunching();
  // Opens the HUD on the writing tab a moment later: a re-open of the agent, or the in-process request.
  void openSettings();
  // The shortcut's dictation: the field capsule learns the field dictated into, then the session starts or stops.
  void triggerDictation();
  // Where the recording capsule and the HUD place themselves: the field capsule while it shows, else the last field
  // it was given, else nowhere.
  [[nodiscard]] std::optional<platform::ScreenRect> anchor() const;

 private:
  explicit AppDelegate(Dependencies dependencies);
  void applyPreferences(const DictatePrefs& preferences);
  void startMonitor();
  void fieldFocused(const platform::AccessibilityElement& element, const platform::ScreenRect& frame);
  // Shows the field capsule beside the field, or hides it, as the setting and the focus tracker say.
  void showOrHideCapsule(const platform::AccessibilityElement& element, const platform::ScreenRect& frame);
  void applyCapsuleVisibilityPreference();

  Dependencies dependencies_;
  std::unique_ptr<RecordingStateMirror> stateMirror_;
  std::unique_ptr<AccessibilityTrustWait> trustWait_;
  Subscription openSettingsRequests_;
  Subscription capsuleVisibilityChanges_;
  platform::Timer openSettingsWork_;
};

}  // namespace quillet::dictate
