#pragma once

namespace quillet::dictate {

class SettingsManager;
class VoiceVM;

// The two dictation switches the HUD offers in its speak tab and its settings: each one is the stored setting and the
// open HUD's copy of it, so a change shows at once and also survives the next session's reset.
void setAutoInsertPreference(VoiceVM& vm, SettingsManager& settings, bool on);
void setSmartModePreference(VoiceVM& vm, SettingsManager& settings, bool on);

}  // namespace quillet::dictate
