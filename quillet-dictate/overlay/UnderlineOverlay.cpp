#include "quillet-dictate/overlay/UnderlineOverlay.h"

#include <algorithm>

#include "common/text/IcuText.h"
#include "quillet-dictate/accessibility/LogText.h"

namespace quillet::dictate {

namespace {

struct DrawItem {
  platform::ScreenRect screenRect;
  platform::RgbColour colour;
  GrammarError error;
  platform::AXTextRange range;
};

// Every occurrence of `original` in `text`, in UTF-16 units, each search going on after the end of the last match.
std::vector<platform::AXTextRange> occurrencesOf(const icu::UnicodeString& text, const std::string& original) {
  std::vector<platform::AXTextRange> found;
  const auto needle = text::decodedUtf8(original);
  if (needle.failed() || needle.value().isEmpty()) return found;
  const auto& words = needle.value();
  for (int32_t at = text.indexOf(words); at >= 0; at = text.indexOf(words, at + words.length())) {
    found.push_back({at, words.length()});
  }
  return found;
}

}  // namespace

UnderlineOverlay::UnderlineOverlay(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}

UnderlineOverlay::~UnderlineOverlay() { removeClickMonitor(); }

platform::RgbColour UnderlineOverlay::colourFor(const std::string& type) {
  return type == "grammar" || type == "spelling" ? kGrammarColour : kOtherColour;
}

void UnderlineOverlay::draw(const std::vector<GrammarError>& errors, const platform::AccessibilityElement& field) {
  auto& d = dependencies_;
  clear();
  const std::string text = d.field.textOf(field);
  if (text.empty()) {
    hide();
    return;
  }
  if (d.field.prefersSimpleExternalDecoration(field)) {
    d.log.log("🧩 simple chat decoration mode active");
    drawFieldFallback(errors, field);
    return;
  }

  std::optional<platform::ScreenRect> screensUnion;
  for (const auto& screen : d.screens.screens()) {
    screensUnion = screensUnion ? screensUnion->united(screen.frame) : screen.frame;
  }

  const auto decoded = text::decodedUtf8(text);
  std::vector<DrawItem> items;
  int unreachable = 0;
  int offScreen = 0;
  for (const auto& error : errors) {
    if (error.original.empty() || decoded.failed()) continue;
    for (const auto range : occurrencesOf(decoded.value(), error.original)) {
      const auto rect = d.field.boundsForRange(range, field);
      if (!rect) {
        ++unreachable;
      } else if (!screensUnion || !rect->intersects(*screensUnion)) {
        ++offScreen;
      } else {
        items.push_back({*rect, colourFor(error.type), error, range});
      }
    }
  }
  if (unreachable > 0 || offScreen > 0) {
    d.log.log("🔻 overlay: " + std::to_string(items.size()) + " ok, " + std::to_string(unreachable) +
              " unreachable, " + std::to_string(offScreen) + " off-screen");
  }
  if (items.empty()) {
    drawFieldFallback(errors, field);
    return;
  }

  platform::ScreenRect covered = items.front().screenRect;
  for (const auto& item : items) covered = covered.united(item.screenRect);
  const auto frame = covered.grownBy(kWindowMargin, kWindowMargin);
  d.window.setFrame(frame);
  clear();
  for (const auto& item : items) {
    const platform::ScreenRect inWindow{item.screenRect.x - frame.x, item.screenRect.y - frame.y,
                                        item.screenRect.width, item.screenRect.height};
    squiggles_.push_back(makeSquiggle(inWindow, item.colour));
    hitTargets_.push_back({item.screenRect, item.error, item.range});
  }
  d.window.setStrokes(squiggles_);
  d.window.orderFront();
  ensureClickMonitor();
}

void UnderlineOverlay::drawFieldFallback(const std::vector<GrammarError>& errors,
                                         const platform::AccessibilityElement& field) {
  auto& d = dependencies_;
  const auto fieldFrame = d.field.frameOf(field);
  if (!(fieldFrame.width > 8 && fieldFrame.height > 8)) {
    hide();
    return;
  }
  const auto frame = fieldFrame.grownBy(-kFallbackInset, 0);
  d.window.setFrame(frame);
  squiggles_.clear();
  const auto colour = errors.empty() ? kGrammarColour : colourFor(errors.front().type);
  squiggles_.push_back(makeSquiggle({0, 0, frame.width, frame.height}, colour));
  // Only informative: there is nothing to click.
  hitTargets_.clear();
  removeClickMonitor();
  d.window.setStrokes(squiggles_);
  d.window.orderFront();
  d.log.log("🩹 overlay fallback: field-level underline drawn frame=" + describeRect(frame));
}

platform::UnderlineStroke UnderlineOverlay::makeSquiggle(const platform::ScreenRect& rect, platform::RgbColour colour) {
  return platform::UnderlineStroke{rect.minX(), rect.maxX(), std::max(rect.minY() - 1, 1.0), colour, kLineWidth};
}

void UnderlineOverlay::hide() {
  dependencies_.window.orderOut();
  clear();
  removeClickMonitor();
}

void UnderlineOverlay::clear() {
  squiggles_.clear();
  hitTargets_.clear();
  dependencies_.window.setStrokes({});
}

void UnderlineOverlay::ensureClickMonitor() {
  if (clickMonitor_ || !dependencies_.clickMonitors) return;
  auto monitor = dependencies_.clickMonitors();
  if (!monitor) return;
  const auto started = monitor->start([this, watch = lifetime_.watch()](const platform::GlobalClick& click) {
    if (!watch.ended()) handleGlobalClick(click);
  });
  if (started.failed()) {
    dependencies_.log.log("⚠️ underline clicks cannot be watched: " + started.error().description());
    return;
  }
  clickMonitor_ = std::move(monitor);
}

void UnderlineOverlay::removeClickMonitor() { clickMonitor_.reset(); }

void UnderlineOverlay::handleGlobalClick(const platform::GlobalClick& click) {
  if (click.transition != platform::MouseTransition::down) return;
  if (!dependencies_.window.isVisible() || hitTargets_.empty()) return;
  const auto pointer = dependencies_.mouse.mouseLocation();
  if (!pointer) return;
  const auto hit = std::find_if(hitTargets_.begin(), hitTargets_.end(), [&pointer](const HitTarget& target) {
    return target.rect.grownBy(kHitSlopX, kHitSlopY).contains(pointer->x, pointer->y);
  });
  // A click beside every underline is the application's alone.
  if (hit == hitTargets_.end()) return;
  // The callbacks may draw again, which replaces the targets.
  const HitTarget target = *hit;
  if (click.button == platform::MouseButton::right) {
    if (onUnderlineSecondaryTapped) onUnderlineSecondaryTapped(target.error, target.range);
    return;
  }
  dependencies_.log.log("🖱️ underline tap range={" + std::to_string(target.range.location) + "," +
                        std::to_string(target.range.length) + "} original=\"" + target.error.original + "\"");
  if (onUnderlineTapped) onUnderlineTapped(target.error, target.range);
}

}  // namespace quillet::dictate
