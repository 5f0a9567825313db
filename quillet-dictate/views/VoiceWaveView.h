#pragma once

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>

#include "common/runtime/ObserverList.h"
#include "platform/Clock.h"
#include "platform/MainLoop.h"
#include "quillet-dictate/waveform/VoiceLevels.h"
#include "quillet-dictate/waveform/VoiceWaveModel.h"

namespace quillet::dictate {

// The six-line waveform of the microphone levels. It animates at 60 frames per second only while it is both shown and
// switched on; otherwise it holds no timer at all, so a hidden card costs nothing.
class VoiceWaveView final : public QWidget {
 public:
  VoiceWaveView(const VoiceLevels& levels, platform::MainLoop& mainLoop, const platform::Clock& clock,
                QWidget* parent = nullptr);
  ~VoiceWaveView() override;

  // Paints the whole view in `colour` under the lines: for a view that lies on a plain fill of that colour.
  void setBackground(const QColor& colour);
  // Whether the owner wants the animation (the card is recording and faded in); it runs only while also shown.
  void setAnimating(bool animating);
  [[nodiscard]] bool isAnimating() const { return animation_ != nullptr; }
  // Frames painted so far, for the benchmark and tests.
  [[nodiscard]] long framesPainted() const { return framesPainted_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Animation;

  void updateAnimation();

  const VoiceLevels& levels_;
  platform::MainLoop& mainLoop_;
  const platform::Clock& clock_;
  bool wanted_ = false;
  std::unique_ptr<Animation> animation_;
  long framesPainted_ = 0;
  std::optional<QColor> background_;
};

}  // namespace quillet::dictate
