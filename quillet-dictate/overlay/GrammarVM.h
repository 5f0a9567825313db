#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/runtime/Published.h"
#include "platform/AccessibilityElement.h"
#include "quillet-dictate/grammar/GrammarError.h"
#include "quillet-dictate/overlay/CheckState.h"
#include "quillet-dictate/overlay/FieldAccess.h"
#include "quillet-dictate/shell/VxLog.h"

namespace quillet::dictate {

// The field capsule's model: the last check's answer and the issues still open in the focused field, which it fixes by
// writing the field's text. Main thread only.
class GrammarVM {
 public:
  // Both must outlive the model.
  GrammarVM(const FieldAccess& field, const VxLog& log);

  GrammarVM(const GrammarVM&) = delete;
  GrammarVM& operator=(const GrammarVM&) = delete;

  Published<CheckState> state{CheckState::idle};
  Published<std::vector<GrammarError>> errors{{}};
  // The focused field's application gets the plain whole-field decoration.
  Published<bool> usesSimpleDecoration{false};
  // A dictation records: the capsule shows it.
  Published<bool> isRecording{false};
  // The focused field; "no element" until one is given.
  platform::AccessibilityElement activeElement;
  // Runs after a fix changed `errors`.
  std::function<void()> onErrorsChanged;

  // Replaces every occurrence of the original in the field's text, writes the text back and forgets the issue.
  void fix(const GrammarError& error);
  // The same for every open issue, in list order, with one write.
  void fixAll();

 private:
  // Writes `text` to the focused field unless it is what the field already holds.
  void write(const std::string& before, const std::string& text);
  void forget(const std::vector<GrammarError>& remaining);

  const FieldAccess& field_;
  const VxLog& log_;
};

// `text` with every occurrence of `original` replaced by `corrected`, searched left to right without overlaps; an empty
// original changes nothing.
[[nodiscard]] std::string replacingEvery(std::string text, const std::string& original, const std::string& corrected);

}  // namespace quillet::dictate
