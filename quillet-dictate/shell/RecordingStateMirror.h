#pragma once

#include <optional>
#include <ostream>
#include <utility>

#include "common/runtime/ObserverList.h"
#include "common/runtime/Published.h"
#include "common/runtime/Weakly.h"
#include "platform/MainLoop.h"
#include "quillet-dictate/capsule/RecordingPanel.h"

namespace quillet::dictate {

// Mirrors the session's (recording, working) pair into the field capsule's recording flag, the recording capsule and
// the host's {"qlm_mic":…} lines on standard output: the pair at creation, then every pair that differs from the one
// before, each delivered on the main loop in the order they arose. A change of working alone repeats the recording
// value, so a dictation shows one true line and then several false ones. Main thread only.
class RecordingStateMirror {
 public:
  // `isRecording` and `isWorking` are the session model's, `fieldCapsuleRecording` the field capsule's; everything must
  // outlive the mirror.
  RecordingStateMirror(Published<bool>& isRecording, Published<bool>& isWorking,
                       Published<bool>& fieldCapsuleRecording, RecordingPanel& capsule, std::ostream& hostOutput,
                       platform::MainLoop& mainLoop);

  RecordingStateMirror(const RecordingStateMirror&) = delete;
  RecordingStateMirror& operator=(const RecordingStateMirror&) = delete;

  // The line the host reads for one recording state, without its line feed.
  [[nodiscard]] static const char* hostLine(bool recording);

 private:
  // Takes the pair as it is now and, when it differs from the last one taken, hands it to the main loop.
  void pairChanged();
  void deliver(std::pair<bool, bool> state);

  Published<bool>& isRecording_;
  Published<bool>& isWorking_;
  Published<bool>& fieldCapsuleRecording_;
  RecordingPanel& capsule_;
  std::ostream& hostOutput_;
  platform::MainLoop& mainLoop_;
  std::optional<std::pair<bool, bool>> lastTaken_;
  Subscription recordingSubscription_;
  Subscription workingSubscription_;
  // Last, so that a block still queued sees the mirror end before any of its members do.
  Lifetime lifetime_;
};

}  // namespace quillet::dictate
