#pragma once

#include <QPoint>
#include <QRect>

#include "platform/ScreenPoint.h"
#include "platform/ScreenRect.h"

// Qt's y grows downwards from the top of the primary screen; ours grows upwards from its bottom. A QGuiApplication must
// exist; without a primary screen the primary height is 0.
namespace quillet::platform::qt {

[[nodiscard]] double primaryScreenHeight();
[[nodiscard]] ScreenRect fromQtRect(const QRect& topLeft);
[[nodiscard]] ScreenPoint fromQtPoint(const QPoint& topLeft);
// The top-left corner in Qt's coordinates of a window `height` tall whose bottom-left corner is at `bottomLeft`.
[[nodiscard]] QPoint toQtTopLeft(ScreenPoint bottomLeft, int height);

}  // namespace quillet::platform::qt
