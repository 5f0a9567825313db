#pragma once

#include "common/runtime/ObserverList.h"
#include "platform/Clock.h"
#include "platform/MainLoop.h"
#include "platform/MouseLocation.h"
#include "platform/Screens.h"
#include "platform/linux/qt/QtFloatingPanel.h"
#include "quillet-dictate/capsule/RecordingPanel.h"
#include "quillet-dictate/waveform/VoiceLevels.h"

namespace quillet::dictate {

class RecordingPanelView;

// The recording capsule put together: the controller, its card and the floating window that fades as the card's
// state says.
class RecordingCapsuleWindow {
 public:
  RecordingCapsuleWindow(const VoiceLevels& levels, platform::MainLoop& mainLoop, const platform::Clock& clock,
                         platform::Screens& screens, platform::MouseLocation& mouse);

  [[nodiscard]] RecordingPanel& panel() { return panel_; }
  [[nodiscard]] RecordingPanelView& view() { return *view_; }
  [[nodiscard]] platform::qt::QtFloatingPanel& window() { return window_; }

 private:
  // Owned by the window.
  RecordingPanelView* view_;
  platform::qt::QtFloatingPanel window_;
  RecordingPanel panel_;
  Subscription appearance_;
};

}  // namespace quillet::dictate
