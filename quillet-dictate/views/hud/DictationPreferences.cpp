#include "quillet-dictate/views/hud/DictationPreferences.h"

#include "quillet-dictate/hud/VoiceVM.h"
#include "quillet-dictate/shell/SettingsManager.h"

namespace quillet::dictate {

void setAutoInsertPreference(VoiceVM& vm, SettingsManager& settings, bool on) {
  settings.voiceAutoInsert.set(on);
  vm.autoInsert.set(on);
}

void setSmartModePreference(VoiceVM& vm, SettingsManager& settings, bool on) {
  settings.voiceSmartMode.set(on);
  vm.smartMode.set(on);
}

}  // namespace quillet::dictate
