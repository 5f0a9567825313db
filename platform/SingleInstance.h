#pragma once

#include <functional>

#include "common/result/Expected.h"

namespace quillet::platform {

// One running copy of a program per user session: the first start claims a name; a later start asks that first copy
// to come forward instead of running beside it. Main thread only.
class SingleInstance {
 public:
  enum class Claim {
    // This process is the one copy; `onActivate` hears later starts.
    claimed,
    // Another copy runs and has been asked to come forward; this process should end.
    handedToRunningCopy,
    // The session has no bus to tell copies apart: this process runs on its own, as the only copy it can know of.
    noSession,
  };

  virtual ~SingleInstance() = default;

  // Claims the name, or hands the start to the copy that holds it. Fails when the bus is there but the name cannot be
  // held or the running copy does not answer; the caller then runs on its own.
  [[nodiscard]] virtual Expected<Claim> claim() = 0;

  // Runs on the main loop each time a later start asks this copy to come forward.
  std::function<void()> onActivate = [] {};
};

}  // namespace quillet::platform
