#pragma once

#include <string_view>

#include "quillet-dictate/backend/ActionPlan.h"

namespace quillet::dictate {

// Reads the backend's plan text: a line "reading: …" gives the reading (the last one wins), each line
// "option: label | why" an angle, and every other line is ignored; prefixes match in any case and must open
// the line. At most the first four angles are kept. Never fails: a text without such lines is an empty plan.
[[nodiscard]] ActionPlan parsePlanOutput(std::string_view raw);

}  // namespace quillet::dictate
