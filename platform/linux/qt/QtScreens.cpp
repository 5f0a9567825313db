#include "platform/linux/qt/QtScreens.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include "platform/linux/qt/ScreenCoordinates.h"

namespace quillet::platform::qt {

std::vector<Screen> QtScreens::screens() {
  if (QGuiApplication::instance() == nullptr) return {};
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary == nullptr) return {};
  std::vector<Screen> result;
  const auto add = [&](const QScreen* screen) {
    result.push_back(Screen{fromQtRect(screen->geometry()), fromQtRect(screen->availableGeometry())});
  };
  add(primary);
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) add(screen);
  }
  return result;
}

}  // namespace quillet::platform::qt
