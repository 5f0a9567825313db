#include "quillet-dictate/views/VoiceWaveView.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>

#include <utility>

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

using Drawing = VoiceWaveModel::Drawing;

// One frame of the lines over the background (or over nothing), at the screen's pixel ratio.
QImage drawFrame(const Drawing& drawing, QSize size, qreal pixelRatio, const std::optional<QColor>& background) {
  QImage frame(size * pixelRatio, QImage::Format_ARGB32_Premultiplied);
  frame.setDevicePixelRatio(pixelRatio);
  frame.fill(background.value_or(Qt::transparent));
  QPainter painter(&frame);
  painter.setRenderHint(QPainter::Antialiasing);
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
  return frame;
}

}  // namespace

struct VoiceWaveView::FrameMailbox {
  explicit FrameMailbox(VoiceWaveView& owner) : view(owner) {}
  VoiceWaveView& view;
};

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
    : QWidget(parent),
      levels_(levels),
      mainLoop_(mainLoop),
      clock_(clock),
      mailbox_(std::make_shared<FrameMailbox>(*this)) {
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
  // A frame of an earlier animation is never shown again, whether or not it is still being drawn.
  frame_ = QImage();
  frameWanted_ = false;
  ++animationNumber_;
  if (!run) {
    animation_.reset();
    update();
    return;
  }
  animation_ = std::make_unique<Animation>(levels_, mainLoop_, clock_);
  // The subscription ends with the animation, which ends with the view.
  animation_->redraw = animation_->state->now.observe([this](const double&) { frameDue(); });
}

void VoiceWaveView::frameDue() {
  if (drawingAside_) {
    frameWanted_ = true;
    return;
  }
  drawNextFrameAside();
}

void VoiceWaveView::drawNextFrameAside() {
  auto drawing = animation_->model.draw(width(), height(), animation_->state->now.get(), clock_.wallNow());
  drawingAside_ = true;
  frameWanted_ = false;
  // A pool thread's own drawing stays on that thread, so the lines are drawn without hand-offs.
  QThreadPool::globalInstance()->start([mailbox = std::weak_ptr<FrameMailbox>(mailbox_), drawing = std::move(drawing),
                                        size = size(), pixelRatio = devicePixelRatioF(), background = background_,
                                        animation = animationNumber_] {
    QImage frame = drawFrame(drawing, size, pixelRatio, background);
    if (auto* application = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(
          application,
          [mailbox, frame = std::move(frame), animation]() mutable {
            if (const auto box = mailbox.lock()) box->view.frameArrived(std::move(frame), animation);
          },
          Qt::QueuedConnection);
    }
  });
}

void VoiceWaveView::frameArrived(QImage frame, long animation) {
  drawingAside_ = false;
  ++framesDrawnAside_;
  if (animation_ == nullptr) return;
  // A frame drawn for an animation that has ended, or for another size, is not shown.
  if (animation == animationNumber_ && frame.size() == size() * devicePixelRatioF()) {
    frame_ = std::move(frame);
    update();
  }
  if (frameWanted_) drawNextFrameAside();
}

void VoiceWaveView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Over a plain background the view covers everything under it; otherwise the lines lie over the parent.
  if (background_) painter.setCompositionMode(QPainter::CompositionMode_Source);
  // The scale the painter really draws at: the screen's, or that of an image the view is rendered into.
  const qreal pixelRatio = painter.deviceTransform().m11();
  if (animation_ != nullptr && (frame_.size() != size() * pixelRatio || frame_.devicePixelRatio() != pixelRatio)) {
    // The first frame, or one drawn at another scale (a preview): drawn here and now.
    const auto drawing = animation_->model.draw(width(), height(), animation_->state->now.get(), clock_.wallNow());
    frame_ = drawFrame(drawing, size(), pixelRatio, background_);
  }
  if (animation_ != nullptr) {
    painter.drawImage(QPoint(0, 0), frame_);
    ++framesPainted_;
  } else if (background_) {
    painter.fillRect(rect(), *background_);
  }
}

}  // namespace quillet::dictate
