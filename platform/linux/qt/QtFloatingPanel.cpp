#include "platform/linux/qt/QtFloatingPanel.h"

namespace quillet::platform::qt {

QtFloatingPanel::QtFloatingPanel(QWidget* content, QtFloatingWindow::Options options, Entrance entrance)
    : window_(content,
              [&options] {
                options.focus = QtFloatingWindow::Focus::never;
                return options;
              }()),
      entrance_(entrance) {}

void QtFloatingPanel::orderFront() { window_.showInFront(entrance_ == Entrance::fadesIn); }

void QtFloatingPanel::orderOut() { window_.hideNow(); }

void QtFloatingPanel::setOrigin(ScreenPoint origin) { window_.setBottomLeft(origin); }

ScreenPoint QtFloatingPanel::origin() const { return window_.bottomLeft(); }

bool QtFloatingPanel::isVisible() const { return window_.isVisible(); }

void QtFloatingPanel::appear(double seconds) { window_.fadeIn(seconds); }

void QtFloatingPanel::disappear(double seconds) { window_.fadeOutAndHide(seconds); }

}  // namespace quillet::platform::qt
