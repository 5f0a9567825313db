#include "platform/linux/qt/QtKeyMonitor.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace quillet::platform::qt {

QtKeyMonitor::QtKeyMonitor() = default;

QtKeyMonitor::~QtKeyMonitor() { remove(); }

std::optional<int> QtKeyMonitor::keyCodeOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Return:
      return 36;
    case Qt::Key_Enter:
      return 76;
    case Qt::Key_Escape:
      return 53;
    case Qt::Key_Left:
      return 123;
    case Qt::Key_Right:
      return 124;
    case Qt::Key_Down:
      return 125;
    case Qt::Key_Up:
      return 126;
    default:
      return std::nullopt;
  }
}

Status QtKeyMonitor::install(Handler handler) {
  if (QGuiApplication::instance() == nullptr) return Error("no application to watch keys in");
  const bool wasInstalled = static_cast<bool>(handler_);
  handler_ = std::move(handler);
  if (!wasInstalled) QGuiApplication::instance()->installEventFilter(this);
  return succeeded();
}

void QtKeyMonitor::remove() {
  if (!handler_) return;
  handler_ = {};
  if (QGuiApplication::instance() != nullptr) QGuiApplication::instance()->removeEventFilter(this);
}

bool QtKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
  // The application sees each event once for every object on its way; the window is the first, so only it counts.
  if (event->type() != QEvent::KeyPress || !handler_ || !watched->isWindowType()) return false;
  const auto* press = static_cast<const QKeyEvent*>(event);
  int key = press->key();
  // Qt names the keypad's Enter Key_Enter; some keyboards send it as Return with the keypad flag.
  if (key == Qt::Key_Return && press->modifiers().testFlag(Qt::KeypadModifier)) key = Qt::Key_Enter;
  const auto code = keyCodeOf(key);
  if (!code) return false;
  // A copy: the handler may remove the monitor, and with it the handler, while it runs.
  const Handler handler = handler_;
  return handler(*code);
}

}  // namespace quillet::platform::qt
