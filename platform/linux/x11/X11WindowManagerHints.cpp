#include "platform/linux/x11/X11WindowManagerHints.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/linux/x11/XcbProperties.h"

namespace quillet::platform::x11 {

namespace {

// _NET_WM_DESKTOP's value for a window shown on every desktop.
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;

}  // namespace

X11WindowManagerHints::X11WindowManagerHints(xcb_connection_t* connection) : connection_(connection) {
  if (connection_ == nullptr || xcb_connection_has_error(connection_) != 0) {
    connection_ = nullptr;
    return;
  }
  const auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  if (screens.rem > 0) root_ = screens.data->root;
}

void X11WindowManagerHints::markFloating(std::uint32_t window) {
  if (connection_ == nullptr) return;
  const xcb_atom_t state = atom(connection_, "_NET_WM_STATE");
  // Added to what the toolkit already set, which it keeps when it shows the window.
  std::vector<uint32_t> states = cardinals(connection_, window, state, XCB_ATOM_ATOM);
  for (const char* name :
       {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    const xcb_atom_t wanted = atom(connection_, name);
    if (wanted != XCB_ATOM_NONE && std::find(states.begin(), states.end(), wanted) == states.end()) {
      states.push_back(wanted);
    }
  }
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(states.size()), states.data());
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(connection_, "_NET_WM_DESKTOP"),
                      XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
  xcb_flush(connection_);
}

bool X11WindowManagerHints::compositorRunning() const {
  if (connection_ == nullptr) return false;
  const xcb_atom_t selection = atom(connection_, "_NET_WM_CM_S0");
  if (selection == XCB_ATOM_NONE) return false;
  const auto reply =
      owned(xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr));
  return reply && reply->owner != XCB_WINDOW_NONE;
}

std::optional<std::uint32_t> X11WindowManagerHints::activeWindow() const {
  if (connection_ == nullptr || root_ == 0) return std::nullopt;
  const auto active = cardinals(connection_, root_, atom(connection_, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
  if (active.empty() || active.front() == XCB_WINDOW_NONE) return std::nullopt;
  return active.front();
}

}  // namespace quillet::platform::x11
