#pragma once

#include <optional>
#include <vector>

#include "platform/UnderlineWindow.h"

namespace quillet::platform::fake {

// An underline window that remembers its frame, its strokes and whether it is shown.
class FakeUnderlineWindow final : public UnderlineWindow {
 public:
  void setFrame(ScreenRect newFrame) override { frame = newFrame; }
  void setStrokes(std::vector<UnderlineStroke> newStrokes) override { strokes = std::move(newStrokes); }
  void orderFront() override { visible = true; }
  void orderOut() override { visible = false; }
  [[nodiscard]] bool isVisible() const override { return visible; }

  std::optional<ScreenRect> frame;
  std::vector<UnderlineStroke> strokes;
  bool visible = false;
};

}  // namespace quillet::platform::fake
