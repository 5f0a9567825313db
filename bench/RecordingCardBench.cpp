// The recording capsule on a private X server without a compositor, drawn by Qt's software rasteriser: the CPU it
// costs while it records with live levels at 60 frames per second (ours and the X server's, as a share of one core),
// and the wake-ups of the whole process per second once it is hidden (the goal is none).
#include <QApplication>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ThreadAccounting.h"
#include "platform/linux/posix/SystemClock.h"
#include "platform/linux/qt/QtMainLoop.h"
#include "platform/linux/qt/QtMouseLocation.h"
#include "platform/linux/qt/QtScreens.h"
#include "quillet-dictate/audio/Levels.h"
#include "quillet-dictate/views/RecordingCapsuleWindow.h"
#include "quillet-dictate/views/RecordingPanelView.h"
#include "quillet-dictate/views/VoiceWaveView.h"
#include "tests/support/PrivateXServer.h"

namespace {

using namespace quillet;

constexpr double kMeasuredSeconds = 6;
// The microphone delivers a buffer about every 93 ms; each one updates the levels on the main loop.
constexpr int kLevelsIntervalMilliseconds = 93;

struct Sample {
  bench::ThreadAccounting ours;
  bench::ThreadAccounting server;
  std::chrono::steady_clock::time_point at;
  long frames;
};

Sample sample(pid_t serverProcess, const dictate::VoiceWaveView& wave) {
  return {bench::ThreadAccounting::of("/proc/self"),
          bench::ThreadAccounting::of("/proc/" + std::to_string(serverProcess)), std::chrono::steady_clock::now(),
          wave.framesPainted()};
}

// Runs the main loop for `seconds` with no timer of its own beside the one that ends it, so that what wakes the
// process in the meantime is the card's doing.
void runFor(platform::MainLoop& loop, double seconds) {
  const auto end = loop.after(seconds, [&loop] { loop.quit(0); });
  loop.run();
}

double secondsBetween(const Sample& from, const Sample& to) {
  return std::chrono::duration<double>(to.at - from.at).count();
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  test::PrivateXServer server;
  ::setenv("DISPLAY", server.displayName().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  int argc = 1;
  char name[] = "quillet_recording_card_bench";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  if (std::getenv("ONE_THREAD")) QThreadPool::globalInstance()->setMaxThreadCount(1);
  platform::qt::QtMainLoop loop;
  platform::posix::SystemClock clock;
  platform::qt::QtScreens screens;
  platform::qt::QtMouseLocation mouse;
  dictate::VoiceLevels levels(clock);
  dictate::RecordingCapsuleWindow capsule(levels, loop, clock, screens, mouse);
  const auto& wave = *capsule.view().waveView();

  QTimer microphone;
  QObject::connect(&microphone, &QTimer::timeout, [&levels] {
    static int buffer = 0;
    ++buffer;
    std::vector<float> bands(dictate::Levels::kBandCount);
    for (std::size_t band = 0; band < bands.size(); ++band) {
      bands[band] = float(0.5 + 0.5 * std::sin(buffer * 0.7 + double(band) * 0.4)) * std::exp(-double(band) / 12.0F);
    }
    levels.update(0.2F, std::move(bands));
  });
  microphone.start(kLevelsIntervalMilliseconds);
  capsule.panel().isRecording = true;
  capsule.panel().reconcile();
  runFor(loop, 1.0);

  const Sample before = sample(server.processId(), wave);
  runFor(loop, kMeasuredSeconds);
  const Sample after = sample(server.processId(), wave);
  const double seconds = secondsBetween(before, after);
  const double ourShare = (after.ours.totalCpuSeconds() - before.ours.totalCpuSeconds()) / seconds * 100;
  const double serverShare = (after.server.totalCpuSeconds() - before.server.totalCpuSeconds()) / seconds * 100;
  std::printf(
      "recording with live levels: %.1f frames/s, card %.2f%% of one core, X server %.2f%% (goal: card <= 2%%)\n",
      double(after.frames - before.frames) / seconds, ourShare, serverShare);

  for (const auto& [thread, cpu] : after.ours.cpuSeconds) {
    const auto earlier = before.ours.cpuSeconds.find(thread);
    const double used = cpu - (earlier == before.ours.cpuSeconds.end() ? 0 : earlier->second);
    if (used > 0) std::printf("  thread %s: %.2f%% of one core\n", thread.c_str(), used / seconds * 100);
  }

  microphone.stop();
  capsule.panel().isRecording = false;
  capsule.panel().reconcile();
  runFor(loop, 1.0);
  const Sample hiddenFrom = sample(server.processId(), wave);
  runFor(loop, kMeasuredSeconds);
  const Sample hiddenTo = sample(server.processId(), wave);
  const double hiddenSeconds = secondsBetween(hiddenFrom, hiddenTo);
  std::printf("hidden: %.2f wake-ups/s of the process, %ld frames (goal: 0 wake-ups)\n",
              double(hiddenTo.ours.totalWakeUps() - hiddenFrom.ours.totalWakeUps()) / hiddenSeconds,
              hiddenTo.frames - hiddenFrom.frames);
  for (const auto& [thread, count] : hiddenTo.ours.wakeUps) {
    const auto earlier = hiddenFrom.ours.wakeUps.find(thread);
    const long long woken = count - (earlier == hiddenFrom.ours.wakeUps.end() ? 0 : earlier->second);
    if (woken > 0) std::printf("  thread %s: %lld wake-ups\n", thread.c_str(), woken);
  }
  return 0;
}
