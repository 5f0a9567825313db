#pragma once

#include <string>
#include <string_view>

#include "common/result/Expected.h"

namespace quillet::dictate {

// The text member "cleaned" of an AI function's answer, as written; fails with a description of what is wrong
// when the answer is no JSON object or has no such text member.
[[nodiscard]] Expected<std::string> cleanedTextOf(std::string_view body);

}  // namespace quillet::dictate
