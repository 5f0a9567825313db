#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/runtime/WorkerPool.h"
#include "common/runtime/Weakly.h"
#include "platform/AXAttributeValue.h"
#include "platform/AccessibilityElement.h"
#include "platform/FloatingPanel.h"
#include "platform/MainLoop.h"
#include "platform/MouseLocation.h"
#include "platform/ScreenRect.h"
#include "platform/Screens.h"
#include "platform/Timer.h"
#include "platform/UnderlineWindow.h"
#include "quillet-dictate/grammar/HarperBridge.h"
#include "quillet-dictate/overlay/FieldAccess.h"
#include "quillet-dictate/overlay/GrammarVM.h"
#include "quillet-dictate/overlay/PillGesture.h"
#include "quillet-dictate/overlay/UnderlineOverlay.h"
#include "quillet-dictate/shell/SettingsManager.h"
#include "quillet-dictate/shell/VxLog.h"

namespace quillet::dictate {

// The capsule beside the focused field of any application: a click on it starts or stops dictation, a drag moves it.
// While it shows, the field's text is checked a moment after the user stops typing, the issues are underlined in the
// field, and a click on an underline fixes that occurrence in place. Main thread only; only the check itself runs on a
// worker.
class IndicatorPanel {
 public:
  static constexpr double kPillWidth = 164;
  static constexpr double kPillHeight = 50;
  // A screen counts for a field that comes this close to its usable area.
  static constexpr double kScreenReach = 24;
  static constexpr double kEdgeMargin = 8;
  static constexpr double kGapAboveField = 6;
  // A field at least this high gets the capsule inside its top right corner.
  static constexpr double kTallField = 70;
  // A browser's one-line field at least this wide and less than this high gets the capsule inside it.
  static constexpr double kWideBrowserField = 196;
  static constexpr double kLowBrowserField = 66;
  static constexpr double kLeastInsetInBrowserField = 4;
  // A capsule already this close to its place stays where it is.
  static constexpr double kStayWithin = 6;
  // Nor does it move while the pointer is this close to it.
  static constexpr double kPointerReach = 10;
  // Shorter texts are not checked.
  static constexpr std::size_t kShortestCheckedText = 3;

  // What the panel needs besides its two windows; everything must outlive the panel.
  struct Services {
    const FieldAccess& field;
    platform::Screens& screens;
    platform::MouseLocation& mouse;
    UnderlineOverlay::ClickMonitorFactory clickMonitors;
    SettingsManager& settings;
    WorkerPool& workers;
    platform::MainLoop& mainLoop;
    const VxLog& log;
  };

  // `panel` shows the capsule, `underlineWindow` the underlines; both must outlive the panel.
  IndicatorPanel(platform::FloatingPanel& panel, platform::UnderlineWindow& underlineWindow, Services services);

  IndicatorPanel(const IndicatorPanel&) = delete;
  IndicatorPanel& operator=(const IndicatorPanel&) = delete;

  // A click on the capsule.
  std::function<void()> onVoiceRequested;

  // The field that has focus and its frame.
  void syncFocusedElement(const platform::AccessibilityElement& element, const platform::ScreenRect& fieldFrame);
  // Puts the capsule beside the field, inside the usable part of its screen.
  void positionBadge(const platform::ScreenRect& fieldFrame);
  // Hides the capsule and the underlines; the field stays known.
  void hideCapsule();
  // Forgets the field, then hides as hideCapsule() does.
  void detach();
  // The field's text after an edit: it is checked once the user has paused for the time the settings say.
  void scheduleGrammarCheck(const std::string& text);
  // Checks `text`, or the focused field's text when there is none, and shows the answer.
  void runCheck(std::optional<std::string> text = std::nullopt);
  // Draws the open issues over the focused field, or hides the underlines.
  void refreshUnderlines();
  // Puts the correction in place of the occurrence at `range` (UTF-16 units), if the words are still
  // there; an impossible range fixes every occurrence instead.
  void applyInlineFix(const GrammarError& error, platform::AXTextRange range);
  // The checker to use from now on; until one is given every check answers no issue.
  void useChecker(std::shared_ptr<HarperBridge> bridge);
  // The checker in use, shared with the writing tab.
  [[nodiscard]] const std::shared_ptr<HarperBridge>& checker() const { return bridge_; }

  [[nodiscard]] GrammarVM& vm() { return vm_; }
  [[nodiscard]] const GrammarVM& vm() const { return vm_; }
  [[nodiscard]] UnderlineOverlay& underlines() { return underlines_; }
  [[nodiscard]] PillGesture& gesture() { return gesture_; }
  [[nodiscard]] platform::FloatingPanel& panel() { return panel_; }
  [[nodiscard]] const platform::AccessibilityElement& activeElement() const { return activeElement_; }
  // The last frame given to syncFocusedElement(); all zero until then.
  [[nodiscard]] const platform::ScreenRect& lastFieldFrame() const { return lastFieldFrame_; }
  // The focused field's application; "unknown" when it cannot be told.
  [[nodiscard]] const std::string& currentBundleID() const { return currentBundleID_; }
  // Where the capsule is, shown or not.
  [[nodiscard]] platform::ScreenRect panelFrame() const;

 private:
  void addToDictionary(const GrammarError& error);
  [[nodiscard]] static bool tooShortToCheck(const std::string& text);

  platform::FloatingPanel& panel_;
  Services services_;
  GrammarVM vm_;
  UnderlineOverlay underlines_;
  PillGesture gesture_;
  std::shared_ptr<HarperBridge> bridge_ = std::make_shared<HarperBridge>();
  platform::AccessibilityElement activeElement_;
  platform::ScreenRect lastFieldFrame_;
  std::string currentBundleID_ = "unknown";
  platform::Timer debounceTimer_;
  // Only the newest check's answer is shown; an older one that comes back later is dropped.
  std::uint64_t latestCheck_ = 0;
  // Last, so that work still queued sees the panel end before any of its members do.
  Lifetime lifetime_;
};

}  // namespace quillet::dictate
