#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

// Small helpers over XCB's requests for atoms and window properties, whose errors come back as values.
namespace quillet::platform::x11 {

// XCB replies are malloc'ed and freed by the caller.
template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
ReplyPointer<Reply> owned(Reply* reply) {
  return ReplyPointer<Reply>(reply, &std::free);
}

// The atom of `name`; XCB_ATOM_NONE when the server does not know it.
xcb_atom_t atom(xcb_connection_t* connection, std::string_view name);

// The 32-bit values of a property; empty when it is unset or of another type.
std::vector<uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                xcb_atom_t type);

}  // namespace quillet::platform::x11
