#pragma once

#include "platform/MouseLocation.h"

namespace quillet::platform::qt {

// The pointer's position as Qt reads it from the display server. A QGuiApplication must exist.
class QtMouseLocation final : public MouseLocation {
 public:
  [[nodiscard]] std::optional<ScreenPoint> mouseLocation() override;
};

}  // namespace quillet::platform::qt
