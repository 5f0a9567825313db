#include "quillet-dictate/shell/RecordingStateMirror.h"

namespace quillet::dictate {

RecordingStateMirror::RecordingStateMirror(Published<bool>& isRecording, Published<bool>& isWorking,
                                           Published<bool>& fieldCapsuleRecording, RecordingPanel& capsule,
                                           std::ostream& hostOutput, platform::MainLoop& mainLoop)
    : isRecording_(isRecording),
      isWorking_(isWorking),
      fieldCapsuleRecording_(fieldCapsuleRecording),
      capsule_(capsule),
      hostOutput_(hostOutput),
      mainLoop_(mainLoop) {
  recordingSubscription_ = isRecording_.observe([this](const bool&) { pairChanged(); });
  workingSubscription_ = isWorking_.observe([this](const bool&) { pairChanged(); });
  pairChanged();
}

const char* RecordingStateMirror::hostLine(bool recording) {
  return recording ? R"({"qlm_mic":true})" : R"({"qlm_mic":false})";
}

void RecordingStateMirror::pairChanged() {
  const std::pair state{isRecording_.get(), isWorking_.get()};
  if (lastTaken_ == state) return;
  lastTaken_ = state;
  mainLoop_.post([this, watch = lifetime_.watch(), state] {
    if (!watch.ended()) deliver(state);
  });
}

void RecordingStateMirror::deliver(std::pair<bool, bool> state) {
  fieldCapsuleRecording_.set(state.first);
  capsule_.isRecording = state.first;
  capsule_.isWorking = state.second;
  capsule_.reconcile();
  // The host reads the lines as they come, so each is flushed at once.
  hostOutput_ << hostLine(state.first) << '\n' << std::flush;
}

}  // namespace quillet::dictate
