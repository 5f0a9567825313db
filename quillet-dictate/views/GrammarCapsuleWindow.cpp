#include "quillet-dictate/views/GrammarCapsuleWindow.h"

#include "quillet-dictate/views/DesignTokens.h"
#include "quillet-dictate/views/GrammarPillView.h"

namespace quillet::dictate {

GrammarCapsuleWindow::GrammarCapsuleWindow(IndicatorPanel::Services services, const platform::Clock& clock,
                                           const VoiceLevels& levels)
    : view_(new GrammarPillView(levels, services.mainLoop, clock)),
      window_(view_,
              platform::qt::QtFloatingWindow::Options{
                  .plate = QRectF(0, 0, GrammarPillView::kWidth, GrammarPillView::kHeight),
                  .plateRadius = GrammarPillView::kHeight / 2.0},
              platform::qt::QtFloatingPanel::Entrance::immediate),
      indicator_(window_, underlineWindow_, std::move(services)) {
  window_.window().setWindowTitle(QStringLiteral("Quillet capsule"));
  view_->attach(indicator_.gesture());
  recording_ = indicator_.vm().isRecording.observe([this](const bool& recording) { view_->setRecording(recording); });
}

}  // namespace quillet::dictate
