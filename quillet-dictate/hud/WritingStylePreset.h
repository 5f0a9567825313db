#pragma once

#include "common/runtime/RawValueTable.h"
#include "quillet-dictate/backend/CleanupMode.h"

namespace quillet::dictate {

// The writing tab's styles.
enum class WritingStylePreset { original, clean, professional, casual, concise };

inline constexpr RawValueTable<WritingStylePreset, 5> kWritingStylePresetRawValues({{
    {WritingStylePreset::original, "original"},
    {WritingStylePreset::clean, "clean"},
    {WritingStylePreset::professional, "professional"},
    {WritingStylePreset::casual, "casual"},
    {WritingStylePreset::concise, "concise"},
}});

// The backend cleanup mode a style asks for: the two lightest styles are a grammar pass.
constexpr CleanupMode cleanupModeOf(WritingStylePreset preset) {
  switch (preset) {
    case WritingStylePreset::professional:
      return CleanupMode::professional;
    case WritingStylePreset::casual:
      return CleanupMode::casual;
    case WritingStylePreset::concise:
      return CleanupMode::concise;
    case WritingStylePreset::original:
    case WritingStylePreset::clean:
      return CleanupMode::grammar;
  }
  return CleanupMode::grammar;
}

}  // namespace quillet::dictate
