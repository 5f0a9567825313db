#pragma once

#include <QWidget>

#include <optional>

#include "platform/Clock.h"
#include "platform/MainLoop.h"
#include "quillet-dictate/overlay/IndicatorPanel.h"
#include "quillet-dictate/views/CardBackdrop.h"
#include "quillet-dictate/waveform/VoiceLevels.h"

class QLabel;
class QPushButton;

namespace quillet::dictate {

class PillGesture;
class VoiceWaveView;

// The small capsule beside the focused field: one round control showing a microphone, or the live waveform while a
// dictation records. Pressing anywhere on it and moving drags it; a press that hardly moves is a click. Both go to the
// attached gesture, as does the button's press through the accessibility interface.
class GrammarPillView final : public QWidget {
 public:
  // The capsule's size is the panel's, which places it.
  static constexpr int kWidth = static_cast<int>(IndicatorPanel::kPillWidth);
  static constexpr int kHeight = static_cast<int>(IndicatorPanel::kPillHeight);

  GrammarPillView(const VoiceLevels& levels, platform::MainLoop& mainLoop, const platform::Clock& clock,
                  QWidget* parent = nullptr);

  // `gesture` must outlive the view; without one the view only shows.
  void attach(PillGesture& gesture) { gesture_ = &gesture; }
  void setRecording(bool recording);
  [[nodiscard]] bool isRecording() const { return recording_; }
  [[nodiscard]] QPushButton* button() const { return button_; }


 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPushButton* button_ = nullptr;
  QLabel* caption_ = nullptr;
  VoiceWaveView* wave_ = nullptr;
  bool recording_ = false;
  PillGesture* gesture_ = nullptr;
  // Where the left button went down, in global pixels; nothing while it is up.
  std::optional<QPointF> pressedAt_;
  CardBackdrop backdrop_;
};

}  // namespace quillet::dictate
