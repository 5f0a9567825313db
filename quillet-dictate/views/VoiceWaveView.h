#pragma once

#include <QColor>
#include <QImage>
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
// switched on; otherwise it holds no timer at all, so a hidden card costs nothing. While it animates, each frame is
// drawn into an image on Qt's global thread pool and only copied to the screen here: drawn on the main thread, Qt's
// rasteriser hands every antialiased line to that pool in pieces and waits for them, and those hand-offs cost the
// process several times what the lines themselves do.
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
  // Frames drawn on the thread pool so far, for the benchmark and tests.
  [[nodiscard]] long framesDrawnAside() const { return framesDrawnAside_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Animation;
  struct FrameMailbox;

  void updateAnimation();
  // A tick of the animation: draws the next frame aside, or asks for one once the frame being drawn arrives.
  void frameDue();
  void drawNextFrameAside();
  void frameArrived(QImage frame, long animation);

  const VoiceLevels& levels_;
  platform::MainLoop& mainLoop_;
  const platform::Clock& clock_;
  bool wanted_ = false;
  std::unique_ptr<Animation> animation_;
  long framesPainted_ = 0;
  long framesDrawnAside_ = 0;
  std::optional<QColor> background_;
  // The last frame drawn for the current animation; empty when none matches the view's size.
  QImage frame_;
  // Each run of the animation has its number, so that a frame of an earlier run is told apart.
  long animationNumber_ = 0;
  bool drawingAside_ = false;
  bool frameWanted_ = false;
  // Where frames drawn aside are handed back; it goes with the view, so a late frame finds nobody and is dropped.
  std::shared_ptr<FrameMailbox> mailbox_;
};

}  // namespace quillet::dictate
