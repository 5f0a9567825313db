#include "quillet-dictate/views/VectorIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "quillet-dictate/views/DesignTokens.h"

namespace quillet::dictate {

namespace {

// Each shape on a 24 × 24 grid, stroked with round caps.
QPainterPath outline(VectorIconShape shape) {
  QPainterPath path;
  switch (shape) {
    case VectorIconShape::check:
      path.moveTo(5, 12.5);
      path.lineTo(10, 17.5);
      path.lineTo(19, 7);
      break;
    case VectorIconShape::cross:
      path.moveTo(6.5, 6.5);
      path.lineTo(17.5, 17.5);
      path.moveTo(17.5, 6.5);
      path.lineTo(6.5, 17.5);
      break;
    case VectorIconShape::microphone:
      path.addRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
      path.moveTo(5.5, 11);
      path.cubicTo(5.5, 19, 18.5, 19, 18.5, 11);
      path.moveTo(12, 17.5);
      path.lineTo(12, 21);
      break;
    case VectorIconShape::stop:
      // Filled (see isFilled), so that it reads as a stop rather than as an empty box.
      path.addRoundedRect(QRectF(7, 7, 10, 10), 2, 2);
      break;
    case VectorIconShape::copy:
      path.addRoundedRect(QRectF(8.5, 8.5, 11, 11), 2, 2);
      path.moveTo(15.5, 5.5);
      path.lineTo(15.5, 5);
      path.cubicTo(15.5, 4.5, 15, 4.5, 14.5, 4.5);
      path.lineTo(6, 4.5);
      path.cubicTo(5, 4.5, 4.5, 5, 4.5, 6);
      path.lineTo(4.5, 14.5);
      path.cubicTo(4.5, 15, 4.5, 15.5, 5.5, 15.5);
      break;
    case VectorIconShape::trash:
      path.moveTo(4.5, 7);
      path.lineTo(19.5, 7);
      path.moveTo(9.5, 7);
      path.lineTo(9.5, 4.5);
      path.lineTo(14.5, 4.5);
      path.lineTo(14.5, 7);
      path.moveTo(6.5, 7);
      path.lineTo(7.5, 19.5);
      path.lineTo(16.5, 19.5);
      path.lineTo(17.5, 7);
      break;
    case VectorIconShape::insert:
      path.moveTo(12, 4.5);
      path.lineTo(12, 15);
      path.moveTo(7.5, 10.5);
      path.lineTo(12, 15);
      path.lineTo(16.5, 10.5);
      path.moveTo(5, 19.5);
      path.lineTo(19, 19.5);
      break;
    case VectorIconShape::history: {
      // A clock whose rim opens at the lower left into an arrow turning back.
      const QRectF rim(4, 4, 16, 16);
      path.arcMoveTo(rim, 200);
      path.arcTo(rim, 200, -320);
      path.moveTo(12, 12);
      path.lineTo(12, 7.5);
      path.moveTo(12, 12);
      path.lineTo(15, 14);
      const QPointF tip(12 + 8 * std::cos(qDegreesToRadians(200.0)), 12 - 8 * std::sin(qDegreesToRadians(200.0)));
      path.moveTo(tip + QPointF(-2.4, -2.4));
      path.lineTo(tip);
      path.lineTo(tip + QPointF(2.8, -1.2));
      break;
    }
    case VectorIconShape::settings:
      // A cog: a hub inside a ring with six short teeth.
      path.addEllipse(QPointF(12, 12), 2.5, 2.5);
      path.addEllipse(QPointF(12, 12), 6, 6);
      for (int tooth = 0; tooth < 6; ++tooth) {
        QTransform turn;
        turn.translate(12, 12);
        turn.rotate(60.0 * tooth);
        path.moveTo(turn.map(QPointF(6, 0)));
        path.lineTo(turn.map(QPointF(8.5, 0)));
      }
      break;
    case VectorIconShape::regenerate:
      path.arcMoveTo(QRectF(5, 5, 14, 14), 60);
      path.arcTo(QRectF(5, 5, 14, 14), 60, 300);
      path.moveTo(15.5, 4);
      path.lineTo(15.5, 7.8);
      path.lineTo(19.3, 7.8);
      break;
  }
  return path;
}

bool isFilled(VectorIconShape shape) { return shape == VectorIconShape::stop; }

class VectorIconEngine final : public QIconEngine {
 public:
  VectorIconEngine(VectorIconShape shape, QColor colour) : shape_(shape), colour_(colour) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    QColor colour = colour_;
    if (mode == QIcon::Disabled) colour.setAlphaF(colour.alphaF() * 0.4F);
    // Centred on the middle of the rect's centre pixel, so that the strokes land on the same pixels at every size.
    QRectF into(QPointF(0, 0), QSizeF(rect.size()));
    into.moveCenter(QPointF(rect.center()) + QPointF(0.5, 0.5));
    paintVectorIcon(*painter, into, shape_, colour);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    QPixmap pixmap(size * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }

  [[nodiscard]] QIconEngine* clone() const override { return new VectorIconEngine(shape_, colour_); }

 private:
  VectorIconShape shape_;
  QColor colour_;
};

}  // namespace

void paintVectorIcon(QPainter& painter, const QRectF& into, VectorIconShape shape, const QColor& colour) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const double scale = std::min(into.width(), into.height()) / 24.0;
  painter.translate(into.center().x() - 12 * scale, into.center().y() - 12 * scale);
  painter.scale(scale, scale);
  painter.setPen(QPen(colour, design::control::iconStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(isFilled(shape) ? QBrush(colour) : QBrush(Qt::NoBrush));
  painter.drawPath(outline(shape));
  painter.restore();
}

QIcon vectorIcon(VectorIconShape shape, const QColor& colour) { return QIcon(new VectorIconEngine(shape, colour)); }

}  // namespace quillet::dictate
