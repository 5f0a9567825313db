#include "quillet-dictate/overlay/FieldAccess.h"

#include "quillet-dictate/accessibility/AccessibilityMonitor.h"

namespace quillet::dictate {

FieldAccess fieldAccessOf(AccessibilityMonitor& monitor, platform::Accessibility& accessibility) {
  return FieldAccess{
      .textOf = [&monitor](const platform::AccessibilityElement& element) { return monitor.textOf(element); },
      .prefersSimpleExternalDecoration =
          [&monitor](const platform::AccessibilityElement& element) {
            return monitor.prefersSimpleExternalDecoration(element, EmptyPlaceholder::saysNothing);
          },
      .bundleIdOf = [&monitor](const platform::AccessibilityElement& element) { return monitor.bundleIdOf(element); },
      .boundsForRange =
          [&monitor](platform::AXTextRange range, const platform::AccessibilityElement& element) {
            return monitor.geometry().boundsForRange(range, element);
          },
      .frameOf =
          [&monitor](const platform::AccessibilityElement& element) { return monitor.geometry().frameOf(element); },
      .writeValue = [&accessibility](const platform::AccessibilityElement& element, const std::string& text) -> Status {
        auto written = accessibility.setAttribute(element, platform::AXAttribute::value, text);
        if (written.failed()) return Error(written.error().description);
        return succeeded();
      },
  };
}

}  // namespace quillet::dictate
