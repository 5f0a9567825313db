#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AccessibilityElement.h"
#include "platform/ScreenRect.h"
#include "quillet-dictate/overlay/FieldAccess.h"

namespace quillet::dictate::test {

// A text field of another application as the capsule and the underlines see it: its text, frame and owner, where
// each range of its text is drawn, and the texts written to it. By default the text is one line of monospaced
// 8-point-wide UTF-16 units, 16 points high, 4 points below the field's top and 10 points in from its left.
class ScriptedField {
 public:
  static constexpr double kUnitWidth = 8;
  static constexpr double kLineHeight = 16;
  static constexpr double kInset = 10;

  struct Element final : platform::AccessibilityElementReference {
    [[nodiscard]] bool sameElement(const platform::AccessibilityElementReference& other) const override {
      return &other == this;
    }
  };

  ScriptedField() {
    bounds = [this](platform::AXTextRange range) -> std::optional<platform::ScreenRect> {
      return platform::ScreenRect{frame.minX() + kInset + static_cast<double>(range.location) * kUnitWidth,
                                  frame.maxY() - 4 - kLineHeight, static_cast<double>(range.length) * kUnitWidth,
                                  kLineHeight};
    };
    access = FieldAccess{
        .textOf = [this](const platform::AccessibilityElement& asked) { return asked == element ? text : ""; },
        .prefersSimpleExternalDecoration = [this](const platform::AccessibilityElement&) { return simpleDecoration; },
        .bundleIdOf = [this](const platform::AccessibilityElement&) { return bundleId; },
        .boundsForRange = [this](platform::AXTextRange range,
                                 const platform::AccessibilityElement&) { return bounds(range); },
        .frameOf = [this](const platform::AccessibilityElement&) { return frame; },
        .writeValue = [this](const platform::AccessibilityElement&, const std::string& written) -> Status {
          if (refuseWrites) return Error("the application refused the text");
          writes.push_back(written);
          text = written;
          return succeeded();
        },
    };
  }

  ScriptedField(const ScriptedField&) = delete;
  ScriptedField& operator=(const ScriptedField&) = delete;

  platform::AccessibilityElement element{std::make_shared<Element>()};
  std::string text;
  platform::ScreenRect frame{100, 500, 400, 120};
  std::string bundleId = "org.xfce.mousepad";
  bool simpleDecoration = false;
  bool refuseWrites = false;
  std::function<std::optional<platform::ScreenRect>(platform::AXTextRange)> bounds;
  std::vector<std::string> writes;
  FieldAccess access;
};

}  // namespace quillet::dictate::test
