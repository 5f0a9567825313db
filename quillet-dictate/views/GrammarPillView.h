#pragma once

#include <QWidget>

#include <functional>

#include "platform/Clock.h"
#include "platform/MainLoop.h"
#include "quillet-dictate/views/CardBackdrop.h"
#include "quillet-dictate/waveform/VoiceLevels.h"

class QLabel;
class QPushButton;

namespace quillet::dictate {

class VoiceWaveView;

// The small capsule beside the focused field: one round control showing a microphone, or the live waveform while a
// dictation records. A click on it reports to `onPressed`.
class GrammarPillView final : public QWidget {
 public:
  static constexpr int kWidth = 164;
  static constexpr int kHeight = 50;

  GrammarPillView(const VoiceLevels& levels, platform::MainLoop& mainLoop, const platform::Clock& clock,
                  QWidget* parent = nullptr);

  void setRecording(bool recording);
  [[nodiscard]] bool isRecording() const { return recording_; }
  [[nodiscard]] QPushButton* button() const { return button_; }

  std::function<void()> onPressed = [] {};

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPushButton* button_ = nullptr;
  QLabel* caption_ = nullptr;
  VoiceWaveView* wave_ = nullptr;
  bool recording_ = false;
  CardBackdrop backdrop_;
};

}  // namespace quillet::dictate
