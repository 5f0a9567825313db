#include "quillet-dictate/overlay/GrammarVM.h"

#include <algorithm>

namespace quillet::dictate {

std::string replacingEvery(std::string text, const std::string& original, const std::string& corrected) {
  if (original.empty()) return text;
  // Searching bytes is searching characters: a UTF-8 sequence never matches from the middle of another.
  for (auto at = text.find(original); at != std::string::npos; at = text.find(original, at + corrected.size())) {
    text.replace(at, original.size(), corrected);
  }
  return text;
}

GrammarVM::GrammarVM(const FieldAccess& field, const VxLog& log) : field_(field), log_(log) {}

void GrammarVM::fix(const GrammarError& error) {
  if (activeElement.isNone()) return;
  const std::string before = field_.textOf(activeElement);
  write(before, replacingEvery(before, error.original, error.corrected));
  auto remaining = errors.get();
  std::erase_if(remaining, [&error](const GrammarError& open) { return open.id == error.id; });
  forget(remaining);
}

void GrammarVM::fixAll() {
  if (activeElement.isNone()) return;
  const std::string before = field_.textOf(activeElement);
  std::string text = before;
  for (const auto& error : errors.get()) text = replacingEvery(std::move(text), error.original, error.corrected);
  write(before, text);
  forget({});
}

void GrammarVM::write(const std::string& before, const std::string& text) {
  // An issue whose words are gone leaves the text as it is; writing it anyway would only move the user's caret.
  if (text == before) return;
  if (const auto written = field_.writeValue(activeElement, text); written.failed()) {
    log_.log("⚠️ fix not written: " + written.error().description());
  }
}

void GrammarVM::forget(const std::vector<GrammarError>& remaining) {
  errors.set(remaining);
  if (remaining.empty()) state.set(CheckState::clean);
  if (onErrorsChanged) onErrorsChanged();
}

}  // namespace quillet::dictate
