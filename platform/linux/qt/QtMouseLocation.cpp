#include "platform/linux/qt/QtMouseLocation.h"

#include <QCursor>
#include <QGuiApplication>

#include "platform/linux/qt/ScreenCoordinates.h"

namespace quillet::platform::qt {

std::optional<ScreenPoint> QtMouseLocation::mouseLocation() {
  if (QGuiApplication::primaryScreen() == nullptr) return std::nullopt;
  return fromQtPoint(QCursor::pos());
}

}  // namespace quillet::platform::qt
