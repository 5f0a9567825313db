#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// Icons drawn as strokes at whatever size and pixel density they are shown, so they stay sharp on HiDPI screens.
namespace quillet::dictate {

enum class VectorIconShape { check, cross, microphone, stop, copy, trash, insert, history, settings, regenerate };

// Paints the shape in `colour` centred in `into`: a 24 × 24 grid scaled to the rect's shorter side, stroked with round
// caps. The painter's state is left as it was.
void paintVectorIcon(QPainter& painter, const QRectF& into, VectorIconShape shape, const QColor& colour);

// The shape as an icon of any size; its disabled mode is the colour faded.
[[nodiscard]] QIcon vectorIcon(VectorIconShape shape, const QColor& colour);

}  // namespace quillet::dictate
