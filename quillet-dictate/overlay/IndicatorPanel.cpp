#include "quillet-dictate/overlay/IndicatorPanel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/text/IcuText.h"
#include "common/text/UnicodeText.h"
#include "quillet-dictate/accessibility/BrowserApplications.h"
#include "quillet-dictate/shell/CheckTrigger.h"

namespace quillet::dictate {

namespace {

// The marker of a range that was not found.
constexpr std::int64_t kNotFound = std::numeric_limits<std::int64_t>::max();

}  // namespace

IndicatorPanel::IndicatorPanel(platform::FloatingPanel& panel, platform::UnderlineWindow& underlineWindow,
                               Services services)
    : panel_(panel),
      services_(std::move(services)),
      vm_(services_.field, services_.log),
      underlines_({underlineWindow, services_.field, services_.screens, services_.mouse, services_.clickMonitors,
                   services_.log}),
      gesture_(services_.log) {
  // Everything below runs on the main loop while the panel lives: it owns the model, the overlay and the gesture.
  vm_.onErrorsChanged = [this] { refreshUnderlines(); };
  underlines_.onUnderlineTapped = [this](const GrammarError& error, platform::AXTextRange range) {
    applyInlineFix(error, range);
  };
  underlines_.onUnderlineSecondaryTapped = [this](const GrammarError& error, platform::AXTextRange) {
    addToDictionary(error);
  };
  gesture_.onDrag = [this](double dx, double dy) {
    const auto origin = panel_.origin();
    // The pointer's y grows downwards, the screen's upwards.
    panel_.setOrigin({origin.x + dx, origin.y - dy});
  };
  gesture_.onVoice = [this] {
    services_.log.log("🎤 mic TAPPED → opening voice HUD");
    if (onVoiceRequested) onVoiceRequested();
  };
}

void IndicatorPanel::syncFocusedElement(const platform::AccessibilityElement& element,
                                        const platform::ScreenRect& fieldFrame) {
  activeElement_ = element;
  vm_.activeElement = element;
  vm_.usesSimpleDecoration.set(services_.field.prefersSimpleExternalDecoration(element));
  lastFieldFrame_ = fieldFrame;
  const auto bundle = services_.field.bundleIdOf(element);
  currentBundleID_ = bundle.empty() ? "unknown" : bundle;
}

platform::ScreenRect IndicatorPanel::panelFrame() const {
  const auto origin = panel_.origin();
  return {origin.x, origin.y, kPillWidth, kPillHeight};
}

void IndicatorPanel::positionBadge(const platform::ScreenRect& field) {
  auto& panel = panel_;
  const auto screens = services_.screens.screens();
  if (screens.empty()) {
    panel.setOrigin({field.maxX() - kPillWidth, field.maxY() + kGapAboveField});
    return;
  }
  const auto reached = std::find_if(screens.begin(), screens.end(), [&field](const platform::Screen& screen) {
    return screen.visibleFrame.grownBy(kScreenReach, kScreenReach).intersects(field);
  });
  const auto& visible = (reached != screens.end() ? *reached : screens.front()).visibleFrame;

  double y = 0;
  if (isBrowserBundleId(currentBundleID_) && field.width >= kWideBrowserField && field.height < kLowBrowserField) {
    // Inside a browser's one-line field, centred from top to bottom.
    y = field.minY() + std::max((field.height - kPillHeight) * 0.5, kLeastInsetInBrowserField);
  } else if (field.height >= kTallField) {
    y = field.maxY() - kPillHeight - kEdgeMargin;
  } else {
    y = field.maxY() + kGapAboveField;
  }
  double x = field.maxX() - kPillWidth - kEdgeMargin;
  x = std::max(visible.minX() + kEdgeMargin, std::min(visible.maxX() - kPillWidth - kEdgeMargin, x));
  y = std::max(visible.minY() + kEdgeMargin, std::min(visible.maxY() - kPillHeight - kEdgeMargin, y));

  const auto current = panel.origin();
  if (std::abs(current.x - x) <= kStayWithin && std::abs(current.y - y) <= kStayWithin) return;
  // The capsule never jumps away from under the pointer.
  const auto pointer = services_.mouse.mouseLocation();
  if (pointer && panelFrame().grownBy(kPointerReach, kPointerReach).contains(pointer->x, pointer->y)) return;
  panel.setOrigin({x, y});
}

void IndicatorPanel::hideCapsule() {
  vm_.usesSimpleDecoration.set(false);
  panel_.orderOut();
  underlines_.hide();
}

void IndicatorPanel::detach() {
  activeElement_ = {};
  hideCapsule();
}

void IndicatorPanel::scheduleGrammarCheck(const std::string& text) {
  auto& settings = services_.settings;
  if (!settings.grammarEnabled.get()) return;
  const auto delay = debounceSeconds(settings.checkTrigger.get());
  if (!delay) return;
  // Every edit restarts the wait, so only the last text of a burst of typing is checked.
  debounceTimer_.cancel();
  debounceTimer_ = services_.mainLoop.after(*delay, [this, watch = lifetime_.watch(), text] {
    if (!watch.ended()) runCheck(text);
  });
}

bool IndicatorPanel::tooShortToCheck(const std::string& text) {
  // A character takes at least one byte, so only a short text can have too few.
  constexpr std::size_t kLongestShortText = 64;
  return text.size() < kLongestShortText && text::characterCount(text) < kShortestCheckedText;
}

void IndicatorPanel::runCheck(std::optional<std::string> text) {
  if (!text) text = activeElement_.isNone() ? std::string() : services_.field.textOf(activeElement_);
  if (tooShortToCheck(*text)) return;
  const auto check = ++latestCheck_;
  services_.workers.run(
      [bridge = bridge_, checked = std::move(*text)] { return bridge->checkAsGrammarErrors(checked); },
      [this, watch = lifetime_.watch(), check](std::vector<GrammarError> errors) {
        if (watch.ended() || check != latestCheck_) return;
        services_.log.log("📝 grammar check: " + std::to_string(errors.size()) + " issue(s)");
        const bool found = !errors.empty();
        vm_.errors.set(std::move(errors));
        vm_.state.set(found ? CheckState::hasErrors : CheckState::clean);
        refreshUnderlines();
      });
}

void IndicatorPanel::refreshUnderlines() {
  if (activeElement_.isNone()) {
    underlines_.hide();
    return;
  }
  vm_.usesSimpleDecoration.set(services_.field.prefersSimpleExternalDecoration(activeElement_));
  const auto errors = vm_.errors.get();
  if (!errors.empty() && !vm_.usesSimpleDecoration.get()) {
    underlines_.draw(errors, activeElement_);
  } else {
    underlines_.hide();
  }
}

void IndicatorPanel::applyInlineFix(const GrammarError& error, platform::AXTextRange range) {
  if (activeElement_.isNone()) return;
  auto& d = services_;
  const std::string text = d.field.textOf(activeElement_);
  auto decoded = text::decodedUtf8(text);
  // Compared without adding, so that no range can overflow.
  const bool rangeFits = decoded.hasValue() && range.location >= 0 && range.location != kNotFound &&
                         range.length >= 0 && range.location <= decoded.value().length() &&
                         range.length <= decoded.value().length() - range.location;
  if (!rangeFits) {
    vm_.fix(error);
    return;
  }
  auto& units = decoded.value();
  const auto location = static_cast<int32_t>(range.location);
  const auto length = static_cast<int32_t>(range.length);
  // The user may have typed since the check: a fix lands only on the words it was made for.
  if (text::encodedUtf8(units.tempSubString(location, length)) != error.original) {
    d.log.log("↩️ inline fix skipped: the text at range={" + std::to_string(range.location) + "," +
              std::to_string(range.length) + "} is no longer \"" + error.original + "\"");
    runCheck(text);
    return;
  }
  const auto replacement = text::decodedUtf8(error.corrected);
  if (replacement.failed()) return;
  units.replace(location, length, replacement.value());
  const std::string fixed = text::encodedUtf8(units);
  if (const auto written = d.field.writeValue(activeElement_, fixed); written.failed()) {
    d.log.log("⚠️ inline fix not written: " + written.error().description());
    vm_.state.set(CheckState::checking);
    runCheck();
    return;
  }
  d.log.log("✅ inline fix applied range={" + std::to_string(range.location) + "," + std::to_string(range.length) +
            "} \"" + error.original + "\" -> \"" + error.corrected + "\"");
  vm_.state.set(CheckState::checking);
  runCheck(fixed);
}

void IndicatorPanel::addToDictionary(const GrammarError& error) {
  if (error.type != "spelling") return;
  if (const auto added = bridge_->addToDictionary(error.original); added.failed()) {
    services_.log.log("⚠️ could not add \"" + error.original + "\" to the dictionary: " +
                          added.error().description());
    return;
  }
  services_.log.log("📖 added to the dictionary: \"" + error.original + "\"");
  runCheck();
}

void IndicatorPanel::useChecker(std::shared_ptr<HarperBridge> bridge) {
  if (bridge) bridge_ = std::move(bridge);
}

}  // namespace quillet::dictate
