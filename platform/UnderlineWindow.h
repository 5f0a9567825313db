#pragma once

#include <vector>

#include "platform/ScreenRect.h"

namespace quillet::platform {

// A colour with red, green and blue from 0 to 1, fully opaque.
struct RgbColour {
  double red = 0;
  double green = 0;
  double blue = 0;

  friend bool operator==(const RgbColour&, const RgbColour&) = default;
};

// One straight horizontal line with round caps, in points from the window's bottom-left corner, y upwards.
struct UnderlineStroke {
  double fromX = 0;
  double toX = 0;
  double y = 0;
  RgbColour colour;
  double lineWidth = 2;

  friend bool operator==(const UnderlineStroke&, const UnderlineStroke&) = default;
};

// A borderless window above every other, on every desktop, that draws only its strokes and lets every mouse
// event through to the windows below; it never takes the keyboard focus. Main thread only.
class UnderlineWindow {
 public:
  virtual ~UnderlineWindow() = default;

  // Moves and resizes the window; what it shows is redrawn with the next strokes or when it is next shown.
  virtual void setFrame(ScreenRect frame) = 0;
  // Replaces everything the window draws.
  virtual void setStrokes(std::vector<UnderlineStroke> strokes) = 0;
  virtual void orderFront() = 0;
  virtual void orderOut() = 0;
  [[nodiscard]] virtual bool isVisible() const = 0;
};

}  // namespace quillet::platform
