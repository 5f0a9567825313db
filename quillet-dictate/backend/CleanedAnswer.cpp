#include "quillet-dictate/backend/CleanedAnswer.h"

#include "quillet-dictate/backend/JsonAnswer.h"

namespace quillet::dictate {

Expected<std::string> cleanedTextOf(std::string_view body) {
  auto json = parseJsonAnswer(body);
  if (json.failed()) return Error(json.error().description());
  if (!json.value().is_object()) return Error("the answer is not a JSON object");
  const auto cleaned = json.value().find("cleaned");
  if (cleaned == json.value().end()) return Error("missing 'cleaned' field");
  if (!cleaned->is_string()) return Error("'cleaned' is not text");
  return cleaned->get<std::string>();
}

}  // namespace quillet::dictate
