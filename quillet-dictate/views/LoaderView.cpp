#include "quillet-dictate/views/LoaderView.h"

#include <QPainter>
#include <QPointer>

#include <cmath>

#include "quillet-dictate/views/DesignTokens.h"

namespace quillet::dictate {

LoaderView::LoaderView(platform::MainLoop& mainLoop, const platform::Clock& clock, QWidget* parent)
    : QWidget(parent), mainLoop_(mainLoop), clock_(clock) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(QStringLiteral("Working"));
}

LoaderView::~LoaderView() { ticks_.cancel(); }

double LoaderView::phaseAt(double seconds) {
  const double turns = seconds / design::motion::loaderPeriod;
  return turns - std::floor(turns);
}

void LoaderView::setAnimating(bool animating) {
  wanted_ = animating;
  updateAnimation();
}

void LoaderView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateAnimation();
}

void LoaderView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  updateAnimation();
}

void LoaderView::updateAnimation() {
  const bool run = wanted_ && isVisible();
  if (run == ticks_.isValid()) return;
  if (!run) {
    ticks_.cancel();
    return;
  }
  // Held weakly: a tick already queued when the view goes finds it gone.
  ticks_ = mainLoop_.every(1.0 / design::motion::framesPerSecond, [view = QPointer<LoaderView>(this)] {
    if (view) view->update();
  });
}

void LoaderView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double side = std::min(width(), height());
  const double stroke = std::max(2.0, side / 9);
  const QRectF ring(width() / 2.0 - side / 2 + stroke / 2, height() / 2.0 - side / 2 + stroke / 2, side - stroke,
                    side - stroke);
  painter.setPen(QPen(design::colour::brand.withAlpha(0.18F).toQColor(), stroke, Qt::SolidLine, Qt::RoundCap));
  painter.drawEllipse(ring);
  const double seconds = std::chrono::duration<double>(clock_.monotonicNow()).count();
  // Qt's angles are in sixteenths of a degree, counter-clockwise; the arc turns clockwise.
  const int start = int(-phaseAt(seconds) * 360 * 16) + 90 * 16;
  painter.setPen(QPen(design::colour::brand.toQColor(), stroke, Qt::SolidLine, Qt::RoundCap));
  painter.drawArc(ring, start, -100 * 16);
}

}  // namespace quillet::dictate
