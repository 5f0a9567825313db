#pragma once

#include "common/runtime/ObserverList.h"
#include "platform/Clock.h"
#include "platform/linux/qt/QtFloatingPanel.h"
#include "platform/linux/qt/QtUnderlineWindow.h"
#include "quillet-dictate/overlay/IndicatorPanel.h"
#include "quillet-dictate/waveform/VoiceLevels.h"

namespace quillet::dictate {

class GrammarPillView;

// The field capsule put together: the panel with its model, the capsule's view in a floating window that never takes
// the focus, and the click-through window of the underlines.
class GrammarCapsuleWindow {
 public:
  // Everything must outlive the capsule.
  GrammarCapsuleWindow(IndicatorPanel::Services services, const platform::Clock& clock, const VoiceLevels& levels);

  [[nodiscard]] IndicatorPanel& indicator() { return indicator_; }
  [[nodiscard]] GrammarPillView& view() { return *view_; }
  [[nodiscard]] platform::qt::QtFloatingPanel& window() { return window_; }
  [[nodiscard]] platform::qt::QtUnderlineWindow& underlineWindow() { return underlineWindow_; }

 private:
  // Owned by the window.
  GrammarPillView* view_;
  platform::qt::QtFloatingPanel window_;
  platform::qt::QtUnderlineWindow underlineWindow_;
  IndicatorPanel indicator_;
  Subscription recording_;
};

}  // namespace quillet::dictate
