#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/result/Expected.h"
#include "platform/Clock.h"
#include "platform/MainLoop.h"

namespace quillet::dictate {

// Renders the agent's windows in their typical states as PNG images at twice their size in points, the way a HiDPI
// screen shows them, on a transparent canvas with their glow. Needs a QApplication; runs on any Qt platform,
// offscreen included.
class DesignPreviews {
 public:
  // Each preview's file name without ".png", its size in points and how it is drawn.
  struct Preview {
    std::string name;
    int width;
    int height;
  };
  static constexpr double kPixelRatio = 2.0;

  DesignPreviews(platform::MainLoop& mainLoop, const platform::Clock& clock);

  // Every preview, in the order they are written.
  [[nodiscard]] static std::vector<Preview> previews();

  // Writes every preview into `directory` (created when missing), calling `wrote` with each file's path; stops at the
  // first file that cannot be written.
  [[nodiscard]] Status renderAll(const std::string& directory, const std::function<void(const std::string&)>& wrote);

 private:
  platform::MainLoop& mainLoop_;
  const platform::Clock& clock_;
};

}  // namespace quillet::dictate
