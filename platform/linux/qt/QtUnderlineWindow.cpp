#include "platform/linux/qt/QtUnderlineWindow.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

#include "platform/linux/qt/ScreenCoordinates.h"

namespace quillet::platform::qt {

namespace {

QColor qtColour(RgbColour colour) { return QColor::fromRgbF(colour.red, colour.green, colour.blue); }

}  // namespace

// Draws the strokes, y turned from upwards to Qt's downwards.
class QtUnderlineWindow::Canvas final : public QWidget {
 public:
  explicit Canvas(bool cutToShape) : cutToShape_(cutToShape) { setAttribute(Qt::WA_TransparentForMouseEvents); }

  std::vector<UnderlineStroke> strokes;
  // How far the frame's corner lies right of and above the window's whole-pixel corner.
  QPointF frameOffset;

  // The pixels the strokes cover, for a window that cannot be translucent.
  [[nodiscard]] QRegion shape() const {
    QRegion region;
    for (const auto& stroke : strokes) region += pixelsOf(stroke);
    return region;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // A window cut to the strokes' pixels shows them best filled exactly; a clear one shows the smooth round line.
    painter.setRenderHint(QPainter::Antialiasing, !cutToShape_);
    for (const auto& stroke : strokes) {
      if (cutToShape_) {
        painter.fillRect(pixelsOf(stroke), qtColour(stroke.colour));
        continue;
      }
      painter.setPen(QPen(qtColour(stroke.colour), stroke.lineWidth, Qt::SolidLine, Qt::RoundCap));
      const double y = yOf(stroke);
      painter.drawLine(QPointF(stroke.fromX + frameOffset.x(), y), QPointF(stroke.toX + frameOffset.x(), y));
    }
  }

 private:
  [[nodiscard]] double yOf(const UnderlineStroke& stroke) const { return height() - (stroke.y + frameOffset.y()); }

  [[nodiscard]] QRect pixelsOf(const UnderlineStroke& stroke) const {
    const double half = stroke.lineWidth / 2;
    const double y = yOf(stroke);
    const int left = static_cast<int>(std::floor(stroke.fromX + frameOffset.x() - half));
    const int top = static_cast<int>(std::floor(y - half));
    const int right = static_cast<int>(std::ceil(stroke.toX + frameOffset.x() + half));
    const int bottom = static_cast<int>(std::ceil(y + half));
    return QRect(left, top, std::max(right - left, 1), std::max(bottom - top, 1));
  }

  bool cutToShape_;
};

QtUnderlineWindow::QtUnderlineWindow()
    : canvas_(new Canvas(!QtFloatingWindow::compositorRunning())),
      window_(nullptr, QtFloatingWindow::Options{.focus = QtFloatingWindow::Focus::never,
                                                 .clickThrough = true,
                                                 .draggableByBackground = false,
                                                 .plate = {},
                                                 .plateRadius = 0}) {
  window_.setWindowTitle(QStringLiteral("Quillet underlines"));
  canvas_->resize(static_cast<int>(frame_.width), static_cast<int>(frame_.height));
  window_.setContent(canvas_);
}

QtUnderlineWindow::~QtUnderlineWindow() = default;

void QtUnderlineWindow::setFrame(ScreenRect frame) {
  frame_ = frame;
  scheduleApply();
}

void QtUnderlineWindow::setStrokes(std::vector<UnderlineStroke> strokes) {
  canvas_->strokes = std::move(strokes);
  scheduleApply();
}

void QtUnderlineWindow::orderFront() {
  apply();
  window_.showInFront();
}

void QtUnderlineWindow::orderOut() { window_.hideNow(); }

bool QtUnderlineWindow::isVisible() const { return window_.isVisible(); }

void QtUnderlineWindow::scheduleApply() {
  if (applyPending_) return;
  applyPending_ = true;
  QTimer::singleShot(0, &window_, [this] {
    if (applyPending_) apply();
  });
}

void QtUnderlineWindow::apply() {
  applyPending_ = false;
  // Whole pixels that hold the whole frame.
  const double left = std::floor(frame_.minX());
  const double bottom = std::floor(frame_.minY());
  const QSize size(std::max(static_cast<int>(std::ceil(frame_.maxX() - left)), 1),
                   std::max(static_cast<int>(std::ceil(frame_.maxY() - bottom)), 1));
  canvas_->frameOffset = QPointF(frame_.minX() - left, frame_.minY() - bottom);
  canvas_->setFixedSize(size);
  window_.setFixedSize(size);
  window_.setBottomLeft({left, bottom});
  if (!window_.isTranslucent()) {
    // An empty mask would show the whole window; a window with nothing to draw has nothing to show anyway.
    const QRegion shape = canvas_->shape();
    window_.setMask(shape.isEmpty() ? QRegion(0, 0, 1, 1) : shape);
  }
  canvas_->update();
}

}  // namespace quillet::platform::qt
