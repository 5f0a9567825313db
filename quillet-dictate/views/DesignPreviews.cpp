#include "quillet-dictate/views/DesignPreviews.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <memory>

#include "common/runtime/NotificationCenter.h"
#include "platform/linux/sqlite/SqliteDefaultsStore.h"
#include "quillet-dictate/audio/Levels.h"
#include "quillet-dictate/history/VoiceHistoryStore.h"
#include "quillet-dictate/hud/VoiceVM.h"
#include "quillet-dictate/shell/SettingsManager.h"
#include "quillet-dictate/shell/VxLog.h"
#include "quillet-dictate/views/GrammarPillView.h"
#include "quillet-dictate/views/NoTargetPromptView.h"
#include "quillet-dictate/views/RecordingPanelView.h"
#include "quillet-dictate/views/hud/HUDView.h"
#include "quillet-dictate/waveform/VoiceLevels.h"

namespace quillet::dictate {

namespace {

// Long enough for the waveform to rise from rest to the sample speech and for the loader to turn a little.
constexpr int kSettleMilliseconds = 450;
constexpr int kLevelsIntervalMilliseconds = 20;

// Speech-like levels: a loud low band falling off to the high bands, swaying with time.
void feedSpeech(VoiceLevels& levels, double seconds) {
  std::vector<float> bands(Levels::kBandCount);
  for (int band = 0; band < Levels::kBandCount; ++band) {
    const double fall = std::exp(-band / 11.0);
    const double sway = 0.6 + 0.4 * std::sin(seconds * 7.0 + band * 0.7);
    bands[static_cast<std::size_t>(band)] = float(std::clamp(fall * sway, 0.0, 1.0));
  }
  levels.update(float(0.18 + 0.08 * std::sin(seconds * 5.0)), std::move(bands));
}

// Shows `widget` (offscreen when the platform is), lets an animated one move with live levels for a moment, and paints
// it with its children on a clear canvas.
QImage settle(QWidget& widget, VoiceLevels& levels, bool animated) {
  widget.show();
  QCoreApplication::processEvents();
  QEventLoop loop;
  QElapsedTimer elapsed;
  elapsed.start();
  QTimer feeder;
  QObject::connect(&feeder, &QTimer::timeout, &loop, [&] {
    feedSpeech(levels, double(elapsed.elapsed()) / 1000.0);
    if (elapsed.elapsed() >= kSettleMilliseconds) loop.quit();
  });
  feeder.start(kLevelsIntervalMilliseconds);
  if (animated) loop.exec();
  QImage image(widget.size() * DesignPreviews::kPixelRatio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(DesignPreviews::kPixelRatio);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  widget.hide();
  return image;
}

// The HUD over settings and history of its own in a throwaway folder, filled with one sample session per state.
class SampleHUD {
 public:
  SampleHUD(const platform::Clock& clock, VoiceLevels& levels)
      : store_(std::filesystem::path(folder_.path().toStdString()) / "settings.sqlite3"),
        settings_(store_, notifications_, SettingsDefaults{"https://backend.invalid", "preview"}),
        log_(std::filesystem::path(folder_.path().toStdString()) / "preview.log", clock, [](std::string_view) {}),
        history_(store_, clock, log_),
        vm_(settings_, levels),
        view_(vm_, history_, settings_, nullptr) {}

  // The view showing the state a preview is named after.
  QWidget& show(const std::string& name) {
    vm_.reset();
    vm_.showSettings.set(name == "hud-settings");
    vm_.showHistory.set(name == "hud-history");
    if (name == "hud-speak") fillSpeak();
    if (name == "hud-writing") fillWriting();
    if (name == "hud-action") fillAction();
    if (name == "hud-history") fillHistory();
    return view_;
  }

 private:
  void fillSpeak() {
    vm_.activeTab.set(HUDTab::speak);
    const std::string original =
        "so lets move the design review to thursday at three and uh send the updated deck to the team before";
    const std::string polished =
        "Let's move the design review to Thursday at 3 pm and send the updated deck to the team beforehand.";
    vm_.alternatives.set({original, polished});
    vm_.altLabels.set({"Pro"});
    vm_.selectedIndex.set(1);
    vm_.liveText.set(polished);
  }

  void fillWriting() {
    vm_.activeTab.set(HUDTab::writing);
    vm_.writingSource.set("Mousepad");
    vm_.writingText.set(
        "Thanks for the quick turnaround on the proposal. I have went through the numbers and they look "
        "good, but we should double-check the the shipping costs before we send it to the client.");
    vm_.writingIssues.set({
        GrammarError{"1", "have went", "have gone", "grammar", "Use the past participle after \"have\"."},
        GrammarError{"2", "the the", "the", "repetition", "The word is repeated."},
    });
  }

  void fillAction() {
    vm_.activeTab.set(HUDTab::action);
    vm_.pageContext.set(
        PageContext{"Hi Sam, could we push Friday's launch sync to next week? Half the team is out. — Priya",
                    "org.gnome.Evolution", PageContext::AppHint::mail, false});
    vm_.intentText.set("Reply that next Tuesday works and suggest 10 am");
    vm_.actionPlan.set(ActionPlan{"Priya asks to move Friday's launch sync because half the team is away.",
                                  {{"Agree and propose Tuesday 10 am", "Answers the ask with a concrete slot"},
                                   {"Ask who is out", "Checks whether a smaller sync could still happen"},
                                   {"Decline politely", "Keeps Friday if the date is fixed"}}});
  }

  void fillHistory() {
    history_.add("Let's move the design review to Thursday at 3 pm.", "original");
    history_.add("Could you send me the updated deck before the call?", "ai · auto");
    history_.add("Thanks, that works for me. See you Tuesday at 10.", std::nullopt);
  }

  QTemporaryDir folder_;
  platform::sqlite::SqliteDefaultsStore store_;
  NotificationCenter notifications_;
  SettingsManager settings_;
  VxLog log_;
  VoiceHistoryStore history_;
  VoiceVM vm_;
  HUDView view_;
};

}  // namespace

DesignPreviews::DesignPreviews(platform::MainLoop& mainLoop, const platform::Clock& clock)
    : mainLoop_(mainLoop), clock_(clock) {}

std::vector<DesignPreviews::Preview> DesignPreviews::previews() {
  const int cardWidth = int(RecordingPanel::kPanelWidth);
  const int cardHeight = int(RecordingPanel::kPanelHeight);
  return {
      {"card-recording", cardWidth, cardHeight},
      {"card-working", cardWidth, cardHeight},
      {"pill-idle", GrammarPillView::kWidth, GrammarPillView::kHeight},
      {"pill-recording", GrammarPillView::kWidth, GrammarPillView::kHeight},
      {"hud-speak", HUDView::kWidth, HUDView::kHeight},
      {"hud-writing", HUDView::kWidth, HUDView::kHeight},
      {"hud-action", HUDView::kWidth, HUDView::kHeight},
      {"hud-settings", HUDView::kWidth, HUDView::kHeight},
      {"hud-history", HUDView::kWidth, HUDView::kHeight},
      {"prompt", NoTargetPromptView::kWidth, NoTargetPromptView::kHeight},
  };
}

Status DesignPreviews::renderAll(const std::string& directory, const std::function<void(const std::string&)>& wrote) {
  const QDir folder(QString::fromStdString(directory));
  if (!folder.mkpath(QStringLiteral("."))) return Error("cannot create the folder " + directory);
  VoiceLevels levels(clock_);
  SampleHUD hud(clock_, levels);
  for (const auto& preview : previews()) {
    std::unique_ptr<QWidget> widget;
    QWidget* shown = nullptr;
    if (preview.name.starts_with("hud-")) {
      shown = &hud.show(preview.name);
    } else if (preview.name.starts_with("card-")) {
      auto card = std::make_unique<RecordingPanelView>(levels, mainLoop_, clock_);
      card->showMode(preview.name == "card-recording" ? RecordingPanelMode::recording : RecordingPanelMode::working);
      widget = std::move(card);
    } else if (preview.name.starts_with("pill-")) {
      auto pill = std::make_unique<GrammarPillView>(levels, mainLoop_, clock_);
      pill->setRecording(preview.name == "pill-recording");
      widget = std::move(pill);
    } else {
      widget = std::make_unique<NoTargetPromptView>();
    }
    if (shown == nullptr) shown = widget.get();
    shown->setAttribute(Qt::WA_TranslucentBackground);
    const bool animated = preview.name.starts_with("card-") || preview.name == "pill-recording";
    const QImage image = settle(*shown, levels, animated);
    const QString path = folder.filePath(QString::fromStdString(preview.name) + QStringLiteral(".png"));
    if (!image.save(path, "PNG")) return Error("cannot write " + path.toStdString());
    wrote(path.toStdString());
  }
  return succeeded();
}

}  // namespace quillet::dictate
