// The writing tab: the text already typed in a field is pulled into the tab, checked, fixed or rewritten in a style
// by the backend, and put back in place of the field's text.
#include "quillet-dictate/hud/VoiceHUD.h"

#include "common/text/UnicodeText.h"
#include "quillet-dictate/overlay/GrammarVM.h"

namespace quillet::dictate {

namespace {

bool isBlank(const std::string& text) { return text::trimmedWhitespaceAndNewlines(text).empty(); }

}  // namespace

void VoiceHUD::pullFocusedTextIntoWriting() {
  // The user's own box is never overwritten.
  if (!isBlank(vm_.writingText.get())) return;
  const InsertionTarget target = resultTarget();
  if (target.element().isNone() || !dependencies_.fieldText) return;
  const std::string text = text::trimmedWhitespaceAndNewlines(dependencies_.fieldText(target.element()));
  if (text.empty()) return;
  vm_.writingText.set(text);
  vm_.writingSource.set(text);
  vm_.writingStyle.set(WritingStylePreset::clean);
  dependencies_.log.log("✍️ writing: pulled " + std::to_string(text::characterCount(text)) +
                        " chars from focused field");
  runWritingCheck();
}

void VoiceHUD::runWritingCheck() {
  const std::string text = vm_.writingText.get();
  if (isBlank(text) || !dependencies_.checkText) {
    vm_.writingIssues.set({});
    vm_.writingHarperIssues.set({});
    return;
  }
  vm_.writingChecking.set(true);
  dependencies_.checkText(text, [weakSelf = weak_from_this(), text](HarperBridge::Checked checked) {
    const auto self = weakSelf.lock();
    if (!self) return;
    self->dependencies_.log.log("✍️ harper: " + std::to_string(checked.issues.size()) + " issues on " +
                                std::to_string(text::characterCount(text)) + " chars");
    self->vm_.writingHarperIssues.set(std::move(checked.issues));
    self->vm_.writingIssues.set(std::move(checked.errors));
    self->vm_.writingChecking.set(false);
  });
}

void VoiceHUD::applyWritingFix(const GrammarError& error) {
  vm_.writingText.set(replacingEvery(vm_.writingText.get(), error.original, error.corrected));
  auto issues = vm_.writingIssues.get();
  std::erase_if(issues, [&error](const GrammarError& open) { return open.id == error.id; });
  vm_.writingIssues.set(std::move(issues));
}

void VoiceHUD::applyWritingFixAll() {
  std::string text = vm_.writingText.get();
  for (const auto& issue : vm_.writingIssues.get()) text = replacingEvery(std::move(text), issue.original, issue.corrected);
  vm_.writingText.set(text);
  vm_.writingIssues.set({});
  // Without any field to put it in, the fixed text stays in the box only.
  const InsertionTarget target = resultTarget();
  if (!dependencies_.settings.voiceAutoInsert.get() || target.isNone()) return;
  dependencies_.insertion.replaceTargetText(text, target);
}

void VoiceHUD::applyWritingStyle(WritingStylePreset preset) {
  if (isBlank(vm_.writingSource.get())) vm_.writingSource.set(vm_.writingText.get());
  if (isBlank(vm_.writingText.get())) return;
  vm_.writingStyleApplying.set(true);
  vm_.writingStyle.set(preset);
  vm_.writingIssues.set({});
  // Every style starts from the pulled text, never from the previous style's output.
  const std::string source = vm_.writingSource.get();
  const std::string base = source.empty() ? vm_.writingText.get() : source;
  dependencies_.ai.cleanupVoiceText(
      base, std::string(kCleanupModeRawValues.rawValue(cleanupModeOf(preset))), std::nullopt, std::nullopt,
      [weakSelf = weak_from_this(), preset](AIOutcome<std::string> result) {
        const auto self = weakSelf.lock();
        if (!self) return;
        self->vm_.writingStyleApplying.set(false);
        if (result.failed()) {
          self->dependencies_.log.log("✍️ writing style(" + std::string(kWritingStylePresetRawValues.rawValue(preset)) +
                                      ") failed: " + result.error().description());
          return;
        }
        self->vm_.writingText.set(result.value());
        if (self->dependencies_.settings.voiceAutoInsert.get()) {
          self->dependencies_.insertion.replaceTargetText(result.value(), self->resultTarget());
        }
      });
}

void VoiceHUD::generateWritingStyle() {
  const WritingStylePreset current = vm_.writingStyle.get();
  applyWritingStyle(current == WritingStylePreset::original ? WritingStylePreset::clean : current);
}

void VoiceHUD::insertWritingText() {
  const std::string text = text::trimmedWhitespaceAndNewlines(vm_.writingText.get());
  if (text.empty()) return;
  dependencies_.log.log("✍️ writing: putting " + std::to_string(text::characterCount(text)) +
                        " chars back in place of the field's text");
  dependencies_.insertion.replaceTargetText(text, resultTarget());
  dependencies_.history.add(text, std::string("writing"));
  dismissHUD();
}

}  // namespace quillet::dictate
