#include "platform/linux/qt/QtPromptWindow.h"

namespace quillet::platform::qt {

QtPromptWindow::QtPromptWindow(QWidget* content, QtFloatingWindow::Options options)
    : window_(content, [&options] {
        options.focus = QtFloatingWindow::Focus::never;
        options.clickThrough = true;
        options.draggableByBackground = false;
        return options;
      }()) {}

void QtPromptWindow::showAt(ScreenPoint origin) {
  window_.setBottomLeft(origin);
  window_.showInFront();
  window_.setWindowOpacity(1.0);
}

void QtPromptWindow::fadeOutAndHide(double seconds) { window_.fadeOutAndHide(seconds); }

}  // namespace quillet::platform::qt
