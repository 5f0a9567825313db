#pragma once

#include <QWidget>

#include "common/runtime/ObserverList.h"
#include "platform/Clock.h"
#include "platform/MainLoop.h"
#include "quillet-dictate/capsule/RecordingPanel.h"
#include "quillet-dictate/views/CardBackdrop.h"
#include "quillet-dictate/waveform/VoiceLevels.h"

class QLabel;
class QPushButton;

namespace quillet::dictate {

class LoaderView;
class VoiceWaveView;

// The recording capsule's card: "Listening…" over the live waveform with the finish button while recording,
// "Polishing…" with a loader while the transcript is finished; the cancel button in both. The card is centred in its
// panel with room for its glow on every side.
class RecordingPanelView final : public QWidget {
 public:
  // `levels` must outlive the view.
  RecordingPanelView(const VoiceLevels& levels, platform::MainLoop& mainLoop, const platform::Clock& clock,
                     QWidget* parent = nullptr);
  ~RecordingPanelView() override;

  // Shows `panel`'s state and hands it the buttons; the panel must outlive the view's use of it.
  void attach(RecordingPanel& panel);

  // The card inside the panel, in the view's coordinates: what a window without translucency shows.
  [[nodiscard]] static QRectF cardRect();

  // Shows a mode's content; a hidden mode keeps the last one while the capsule fades out.
  void showMode(RecordingPanelMode mode);

  [[nodiscard]] QString title() const;
  [[nodiscard]] QPushButton* finishButton() const { return finish_; }
  [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }
  [[nodiscard]] VoiceWaveView* waveView() const { return wave_; }
  [[nodiscard]] LoaderView* loaderView() const { return loader_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RecordingPanel* panel_ = nullptr;
  QLabel* title_ = nullptr;
  QPushButton* finish_ = nullptr;
  QPushButton* cancel_ = nullptr;
  VoiceWaveView* wave_ = nullptr;
  LoaderView* loader_ = nullptr;
  CardBackdrop backdrop_;
  Subscription modeSubscription_;
};

}  // namespace quillet::dictate
