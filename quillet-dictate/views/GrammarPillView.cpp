#include "quillet-dictate/views/GrammarPillView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>

#include "quillet-dictate/overlay/PillGesture.h"

#include "quillet-dictate/views/DesignTokens.h"
#include "quillet-dictate/views/StyleSheets.h"
#include "quillet-dictate/views/VectorIcon.h"
#include "quillet-dictate/views/VoiceWaveView.h"

namespace quillet::dictate {

namespace {

constexpr int kButtonSide = 36;

QString roundButtonStyle(design::Colour fill) {
  return QStringLiteral(
             "QPushButton { background: %1; border: none; border-radius: %2px; padding: 0; }"
             "QPushButton:pressed { background: %3; }")
      .arg(design::css(fill))
      .arg(kButtonSide / 2)
      .arg(design::css(design::colour::brandPressed));
}

}  // namespace

GrammarPillView::GrammarPillView(const VoiceLevels& levels, platform::MainLoop& mainLoop, const platform::Clock& clock,
                                 QWidget* parent)
    : QWidget(parent),
      backdrop_(QRectF(0, 0, kWidth, kHeight), kHeight / 2.0,
                CardLook{design::colour::surface, design::colour::hairline, {}, 0}) {
  setFixedSize(kWidth, kHeight);
  button_ = new QPushButton(this);
  button_->setFixedSize(kButtonSide, kButtonSide);
  button_->setIconSize(QSize(20, 20));
  button_->setFocusPolicy(Qt::NoFocus);
  // The whole capsule takes the pointer, so that a press on the button can still become a drag.
  button_->setAttribute(Qt::WA_TransparentForMouseEvents);
  setCursor(Qt::PointingHandCursor);
  caption_ = new QLabel(QStringLiteral("Dictate"), this);
  caption_->setFont(design::font(design::type::bodyMedium));
  caption_->setStyleSheet(design::labelStyle(design::colour::textSecondary));
  wave_ = new VoiceWaveView(levels, mainLoop, clock, this);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins((kHeight - kButtonSide) / 2, 0, design::spacing::l, 0);
  layout->setSpacing(design::spacing::m);
  layout->addWidget(button_);
  layout->addWidget(caption_, 1);
  layout->addWidget(wave_, 1);
  // Pressed through the accessibility interface: a click that did not move.
  QObject::connect(button_, &QPushButton::clicked, this, [this] {
    if (gesture_ != nullptr) gesture_->ended(0, 0);
  });
  setRecording(false);
}

void GrammarPillView::setRecording(bool recording) {
  recording_ = recording;
  button_->setIcon(vectorIcon(recording ? VectorIconShape::stop : VectorIconShape::microphone,
                              design::colour::textPrimary.toQColor()));
  button_->setStyleSheet(roundButtonStyle(recording ? design::colour::recording : design::colour::brand));
  button_->setAccessibleName(recording ? QStringLiteral("Stop dictation") : QStringLiteral("Dictate"));
  button_->setToolTip(button_->accessibleName());
  caption_->setVisible(!recording);
  wave_->setVisible(recording);
  wave_->setAnimating(recording);
}

void GrammarPillView::paintEvent(QPaintEvent* event) { backdrop_.paint(*this, event->region()); }

void GrammarPillView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressedAt_ = event->globalPosition();
  event->accept();
}

void GrammarPillView::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedAt_) return QWidget::mouseMoveEvent(event);
  const QPointF translation = event->globalPosition() - *pressedAt_;
  if (gesture_ != nullptr) gesture_->changed(translation.x(), translation.y());
  event->accept();
}

void GrammarPillView::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressedAt_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const QPointF translation = event->globalPosition() - *std::exchange(pressedAt_, std::nullopt);
  if (gesture_ != nullptr) gesture_->ended(translation.x(), translation.y());
  event->accept();
}

}  // namespace quillet::dictate
