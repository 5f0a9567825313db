#pragma once

#include "platform/AXAttributeValue.h"
#include "platform/ScreenRect.h"
#include "quillet-dictate/grammar/GrammarError.h"

namespace quillet::dictate {

// Where one drawn underline can be clicked: the underlined words' screen rectangle, the issue, and the words' range
// (UTF-16 units) in the field's text.
struct HitTarget {
  platform::ScreenRect rect;
  GrammarError error;
  platform::AXTextRange range;

  friend bool operator==(const HitTarget&, const HitTarget&) = default;
};

}  // namespace quillet::dictate
