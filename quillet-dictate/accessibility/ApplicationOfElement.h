#pragma once

#include <string>

#include "platform/AccessibilityElement.h"
#include "platform/AppIdentity.h"
#include "quillet-dictate/accessibility/ElementReading.h"

namespace quillet::dictate {

// The bundle identifier of the application owning `element`, or empty text when it cannot be told.
[[nodiscard]] std::string bundleIdOfElement(const ElementReading& reading, platform::AppIdentity& identity,
                                            const platform::AccessibilityElement& element);

// Chat-style applications whose fields take text best by pasting and want a plain capsule.
[[nodiscard]] bool isSimpleDecorationApp(const std::string& bundleId);

// What a field without a placeholder (which reads as an empty one) says about the field.
enum class EmptyPlaceholder {
  // A prompt, as an empty text is: the field pastes and shows the plain capsule.
  countsAsPrompt,
  // Nothing: the field is judged by its text alone. The underlines ask this way, since most fields of
  // editors have no placeholder at all and would otherwise never be underlined word by word.
  saysNothing,
};

// True for a text field or area of a chat-style application, and for any field whose text or
// placeholder is only the application's prompt.
[[nodiscard]] bool prefersSimpleExternalDecoration(
    const ElementReading& reading, platform::AppIdentity& identity, const platform::AccessibilityElement& element,
    EmptyPlaceholder emptyPlaceholder = EmptyPlaceholder::countsAsPrompt);

}  // namespace quillet::dictate
