#include "platform/linux/qt/ScreenCoordinates.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace quillet::platform::qt {

double primaryScreenHeight() {
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary == nullptr ? 0.0 : primary->geometry().height();
}

ScreenRect fromQtRect(const QRect& topLeft) {
  return ScreenRect{static_cast<double>(topLeft.x()), primaryScreenHeight() - topLeft.y() - topLeft.height(),
                    static_cast<double>(topLeft.width()), static_cast<double>(topLeft.height())};
}

ScreenPoint fromQtPoint(const QPoint& topLeft) {
  return ScreenPoint{static_cast<double>(topLeft.x()), primaryScreenHeight() - topLeft.y()};
}

QPoint toQtTopLeft(ScreenPoint bottomLeft, int height) {
  return QPoint(static_cast<int>(std::lround(bottomLeft.x)),
                static_cast<int>(std::lround(primaryScreenHeight() - bottomLeft.y - height)));
}

}  // namespace quillet::platform::qt
