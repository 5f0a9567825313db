#include "platform/linux/qt/QtFloatingPanel.h"

namespace quillet::platform::qt {

QtFloatingPanel::QtFloatingPanel(QWidget* content, QtFloatingWindow::Options options)
    : window_(content, [&options] {
        options.focus = QtFloatingWindow::Focus::never;
        return options;
      }()) {}

// Shown clear: the appearance fades it in a moment later.
void QtFloatingPanel::orderFront() { window_.showInFront(true); }

void QtFloatingPanel::orderOut() { window_.hideNow(); }

void QtFloatingPanel::setOrigin(ScreenPoint origin) { window_.setBottomLeft(origin); }

bool QtFloatingPanel::isVisible() const { return window_.isVisible(); }

void QtFloatingPanel::appear(double seconds) { window_.fadeIn(seconds); }

void QtFloatingPanel::disappear(double seconds) { window_.fadeOutAndHide(seconds); }

}  // namespace quillet::platform::qt
