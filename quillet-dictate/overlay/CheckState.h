#pragma once

namespace quillet::dictate {

// Where the capsule's check of the focused field stands: never run, running after a fix, or its last answer.
enum class CheckState { idle, checking, clean, hasErrors };

}  // namespace quillet::dictate
