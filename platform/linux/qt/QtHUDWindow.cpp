#include "platform/linux/qt/QtHUDWindow.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace quillet::platform::qt {

QtHUDWindow::QtHUDWindow(QWidget* content, QtFloatingWindow::Options options)
    : window_(content, [&options] {
        options.focus = QtFloatingWindow::Focus::whenPresented;
        return options;
      }()) {}

void QtHUDWindow::present() { window_.present(); }

void QtHUDWindow::fadeOutAndHide(double seconds, std::function<void()> done) {
  window_.fadeOutAndHide(seconds, std::move(done));
}

void QtHUDWindow::setOrigin(ScreenPoint origin) { window_.setBottomLeft(origin); }

ScreenPoint QtHUDWindow::origin() const { return window_.bottomLeft(); }

bool QtHUDWindow::isVisible() const { return window_.isVisible(); }

bool QtHUDWindow::isEditingText() const {
  const QWidget* focused = window_.focusWidget();
  if (focused == nullptr || !focused->hasFocus()) return false;
  if (const auto* line = qobject_cast<const QLineEdit*>(focused)) return !line->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focused)) return !plain->isReadOnly();
  if (const auto* rich = qobject_cast<const QTextEdit*>(focused)) return !rich->isReadOnly();
  return false;
}

}  // namespace quillet::platform::qt
