#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/result/Expected.h"
#include "platform/AXAttributeValue.h"
#include "platform/Accessibility.h"
#include "platform/AccessibilityElement.h"
#include "platform/ScreenRect.h"

namespace quillet::dictate {

class AccessibilityMonitor;

// What the field capsule and the underlines ask of the application that owns the focused field: its text, its
// geometry, who owns it, and the one write that puts a fix in place. Main thread only.
struct FieldAccess {
  // The field's whole text; empty when it cannot be read.
  std::function<std::string(const platform::AccessibilityElement&)> textOf;
  // The field gets the plain whole-field decoration: a chat application's field, or one showing only a prompt.
  std::function<bool(const platform::AccessibilityElement&)> prefersSimpleExternalDecoration;
  // The owning application's bundle identifier; empty when it cannot be told.
  std::function<std::string(const platform::AccessibilityElement&)> bundleIdOf;
  // Where a range of the text (UTF-16 units) is drawn, in screen points; nothing when it cannot be located.
  std::function<std::optional<platform::ScreenRect>(platform::AXTextRange, const platform::AccessibilityElement&)>
      boundsForRange;
  std::function<platform::ScreenRect(const platform::AccessibilityElement&)> frameOf;
  // Replaces the field's whole text ("AXValue").
  std::function<Status(const platform::AccessibilityElement&, const std::string&)> writeValue;
};

// The field access of the running agent, through the focus tracker, its geometry and the accessibility client, which
// must outlive it.
[[nodiscard]] FieldAccess fieldAccessOf(AccessibilityMonitor& monitor, platform::Accessibility& accessibility);

}  // namespace quillet::dictate
