#include "quillet-dictate/views/VoiceWaveView.h"

#include <QPainter>
#include <QPainterPath>

#include "quillet-dictate/waveform/WaveState.h"

namespace quillet::dictate {

namespace {

QPointF toQt(WavePoint point) { return {point.x, point.y}; }

QPainterPath pathOf(const WaveLayerDrawing& layer) {
  QPainterPath path;
  for (const auto& segment : layer.path) {
    switch (segment.kind) {
      case WavePathSegment::Kind::move:
        path.moveTo(toQt(segment.end));
        break;
      case WavePathSegment::Kind::quadraticCurve:
        path.quadTo(toQt(segment.control), toQt(segment.end));
        break;
      case WavePathSegment::Kind::line:
        path.lineTo(toQt(segment.end));
        break;
    }
  }
  return path;
}

QPen penOf(const WaveStroke& stroke) {
  QPen pen(QColor::fromRgbF(float(stroke.color.red), float(stroke.color.green), float(stroke.color.blue),
                            float(stroke.opacity)),
           stroke.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  pen.setMiterLimit(WaveStroke::kMiterLimit);
  return pen;
}

// A stroke too faint to change a pixel (silence fades the glow to nothing) is not drawn at all.
bool changesPixels(const WaveStroke& stroke) { return stroke.opacity * 255 >= 0.5 && stroke.width > 0; }

}  // namespace

// The model and its 60 Hz clock exist together, only while the waveform animates.
struct VoiceWaveView::Animation {
  Animation(const VoiceLevels& levels, platform::MainLoop& mainLoop, const platform::Clock& clock)
      : state(WaveState::create(mainLoop, clock)), model(levels, state) {}

  std::shared_ptr<WaveState> state;
  VoiceWaveModel model;
  Subscription redraw;
};

VoiceWaveView::VoiceWaveView(const VoiceLevels& levels, platform::MainLoop& mainLoop, const platform::Clock& clock,
                             QWidget* parent)
    : QWidget(parent), levels_(levels), mainLoop_(mainLoop), clock_(clock) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(QStringLiteral("Microphone level"));
}

VoiceWaveView::~VoiceWaveView() = default;

void VoiceWaveView::setBackground(const QColor& colour) {
  background_ = colour;
  // Nothing of the parent shows through, so Qt need not repaint the parent under every frame.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void VoiceWaveView::setAnimating(bool animating) {
  wanted_ = animating;
  updateAnimation();
}

void VoiceWaveView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateAnimation();
}

void VoiceWaveView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  updateAnimation();
}

void VoiceWaveView::updateAnimation() {
  const bool run = wanted_ && isVisible();
  if (run == (animation_ != nullptr)) return;
  if (!run) {
    animation_.reset();
    update();
    return;
  }
  animation_ = std::make_unique<Animation>(levels_, mainLoop_, clock_);
  // The subscription ends with the animation, which ends with the view.
  animation_->redraw = animation_->state->now.observe([this](const double&) { update(); });
}

void VoiceWaveView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (background_) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), *background_);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  if (animation_ == nullptr) return;
  painter.setRenderHint(QPainter::Antialiasing);
  const auto drawing = animation_->model.draw(width(), height(), animation_->state->now.get(), clock_.wallNow());
  for (const auto& layer : drawing) {
    const QPainterPath path = pathOf(layer);
    if (changesPixels(layer.stroke)) painter.strokePath(path, penOf(layer.stroke));
    // The glow is a wide band of at most a few percent opacity: its edges show no steps without antialiasing, which
    // costs the software rasteriser more than the lines themselves.
    if (changesPixels(layer.glow)) {
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.strokePath(path, penOf(layer.glow));
      painter.setRenderHint(QPainter::Antialiasing, true);
    }
  }
  ++framesPainted_;
}

}  // namespace quillet::dictate
