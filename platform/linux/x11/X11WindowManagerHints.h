#pragma once

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace quillet::platform::x11 {

// What the agent tells the window manager about its floating windows, and what it asks about the desktop, over an
// XCB connection it does not own (the toolkit's).
class X11WindowManagerHints {
 public:
  explicit X11WindowManagerHints(xcb_connection_t* connection);

  // Before the window is first shown: kept above other windows, on every desktop, out of the taskbar and the pager.
  void markFloating(std::uint32_t window);
  // Whether a compositing manager runs on the first screen, so that windows can be translucent.
  [[nodiscard]] bool compositorRunning() const;
  // The window the window manager reports as active; nothing without a window manager that says.
  [[nodiscard]] std::optional<std::uint32_t> activeWindow() const;

 private:
  xcb_connection_t* connection_;
  std::uint32_t root_ = 0;
};

}  // namespace quillet::platform::x11
