#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/runtime/Weakly.h"
#include "platform/AccessibilityElement.h"
#include "platform/GlobalClickMonitor.h"
#include "platform/MouseLocation.h"
#include "platform/Screens.h"
#include "platform/UnderlineWindow.h"
#include "quillet-dictate/grammar/GrammarError.h"
#include "quillet-dictate/overlay/FieldAccess.h"
#include "quillet-dictate/overlay/HitTarget.h"
#include "quillet-dictate/shell/VxLog.h"

namespace quillet::dictate {

// Underlines over another application's field, one under every occurrence of each issue's words, in a click-through
// window that covers just those words. The window lets every click through, so clicks are watched on the whole
// desktop while there is something to click, and one on an underline asks for its fix. Words that cannot be located
// get one informative underline along the whole field instead. Main thread only.
class UnderlineOverlay {
 public:
  using ClickMonitorFactory = std::function<std::unique_ptr<platform::GlobalClickMonitor>()>;

  // Everything must outlive the overlay.
  struct Dependencies {
    platform::UnderlineWindow& window;
    const FieldAccess& field;
    platform::Screens& screens;
    platform::MouseLocation& mouse;
    // A new watcher of the desktop's clicks, made while underlines can be clicked and dropped when none can.
    ClickMonitorFactory clickMonitors;
    const VxLog& log;
  };

  static constexpr platform::RgbColour kGrammarColour{0.95, 0.22, 0.27};
  static constexpr platform::RgbColour kOtherColour{0.635, 0.349, 1.0};
  static constexpr double kLineWidth = 2;
  static constexpr double kWindowMargin = 4;
  // A click this far beside or above and below an underlined word still hits it.
  static constexpr double kHitSlopX = 3;
  static constexpr double kHitSlopY = 7;
  static constexpr double kFallbackInset = 6;

  explicit UnderlineOverlay(Dependencies dependencies);
  ~UnderlineOverlay();

  UnderlineOverlay(const UnderlineOverlay&) = delete;
  UnderlineOverlay& operator=(const UnderlineOverlay&) = delete;

  // Draws `errors` over `field`, rebuilding everything.
  void draw(const std::vector<GrammarError>& errors, const platform::AccessibilityElement& field);
  // Hides the window and forgets every underline, target and the click watcher.
  void hide();
  // Forgets every underline and target; the window and the click watcher stay as they are.
  void clear();

  // A left click on an underline: the issue and the range of the occurrence clicked.
  std::function<void(const GrammarError&, platform::AXTextRange)> onUnderlineTapped;
  // A right click on an underline, for the second action (adding a word to the user's dictionary).
  std::function<void(const GrammarError&, platform::AXTextRange)> onUnderlineSecondaryTapped;

  [[nodiscard]] const std::vector<HitTarget>& hitTargets() const { return hitTargets_; }
  [[nodiscard]] const std::vector<platform::UnderlineStroke>& squiggles() const { return squiggles_; }
  [[nodiscard]] bool isWatchingClicks() const { return clickMonitor_ != nullptr; }

  [[nodiscard]] static platform::RgbColour colourFor(const std::string& type);

 private:
  void drawFieldFallback(const std::vector<GrammarError>& errors, const platform::AccessibilityElement& field);
  // A line under `rect`, given in the window's own points.
  [[nodiscard]] static platform::UnderlineStroke makeSquiggle(const platform::ScreenRect& rect,
                                                              platform::RgbColour colour);
  void ensureClickMonitor();
  void removeClickMonitor();
  void handleGlobalClick(const platform::GlobalClick& click);

  Dependencies dependencies_;
  std::vector<platform::UnderlineStroke> squiggles_;
  std::vector<HitTarget> hitTargets_;
  std::unique_ptr<platform::GlobalClickMonitor> clickMonitor_;
  // Last, so that clicks still queued see the overlay end before any of its members do.
  Lifetime lifetime_;
};

}  // namespace quillet::dictate
