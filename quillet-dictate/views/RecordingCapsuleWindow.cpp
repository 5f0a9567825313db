#include "quillet-dictate/views/RecordingCapsuleWindow.h"

#include "quillet-dictate/views/DesignTokens.h"
#include "quillet-dictate/views/RecordingPanelView.h"

namespace quillet::dictate {

RecordingCapsuleWindow::RecordingCapsuleWindow(const VoiceLevels& levels, platform::MainLoop& mainLoop,
                                               const platform::Clock& clock, platform::Screens& screens,
                                               platform::MouseLocation& mouse)
    : view_(new RecordingPanelView(levels, mainLoop, clock)),
      window_(view_, platform::qt::QtFloatingWindow::Options{.draggableByBackground = true,
                                                             .plate = RecordingPanelView::cardRect(),
                                                             .plateRadius = design::radius::card}),
      panel_(window_, screens, mouse, mainLoop) {
  view_->attach(panel_);
  appearance_ = panel_.state.isVisible.observe([this](const bool& visible) {
    if (visible) {
      window_.appear(design::motion::appear);
    } else {
      window_.disappear(design::motion::disappear);
    }
  });
}

}  // namespace quillet::dictate
