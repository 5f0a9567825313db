#pragma once

#include <QObject>

#include <optional>

#include "platform/KeyMonitor.h"

namespace quillet::platform::qt {

// The HUD's keys as Qt delivers them to the agent's own windows, in the behaviour's key codes; a press the handler
// consumes goes no further. Presses into other applications are not seen: on X11 they go to the window that has the
// focus, which the HUD holds while it is up. A QGuiApplication must exist.
class QtKeyMonitor final : public QObject, public KeyMonitor {
 public:
  QtKeyMonitor();
  ~QtKeyMonitor() override;

  Status install(Handler handler) override;
  void remove() override;

  // The behaviour's code for a Qt key (Return 36, keypad Enter 76, Escape 53, Left 123, Right 124, Down 125, Up 126);
  // nothing for the keys the HUD does not handle.
  [[nodiscard]] static std::optional<int> keyCodeOf(int qtKey);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Handler handler_;
};

}  // namespace quillet::platform::qt
