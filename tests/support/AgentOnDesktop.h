#pragma once

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PrivatePulseServer.h"
#include "tests/support/RealDesktop.h"
#include "tests/support/SpokenSample.h"
#include "tests/support/TemporaryDirectory.h"

namespace quillet::test {

// The real quillet-dictate as a host runs it, on a desktop nobody here wrote: Xvfb with openbox and the
// accessibility bus, a private sound server whose virtual microphone hears synthetic speech, the loopback
// transcription server's stand-in answering `spoken`, and the host's preferences file. The agent's standard
// output is read as the host reads it.
class AgentOnDesktop {
 public:
  // What one dictation writes for the host: the microphone goes on, then every later change of the pair
  // (recording ends, working starts, working ends) repeats false.
  static constexpr const char* kOneDictationOutput =
      "{\"qlm_mic\":true}\n{\"qlm_mic\":false}\n{\"qlm_mic\":false}\n{\"qlm_mic\":false}\n";

  explicit AgentOnDesktop(std::string spoken) : spoken_(std::move(spoken)) {
    if (!makeSpokenSample(folder_.path(), {spoken_}, 1.2, speech())) throw std::runtime_error("no spoken sample");
    transcriptionServer_.on("POST", "/inference",
                            [text = spoken_](const httplib::Request&, httplib::Response& response) {
                              response.status = 200;
                              response.set_content(nlohmann::json{{"text", text}}.dump(), "application/json");
                            });
    std::filesystem::create_directories(runtimeFolder());
    std::filesystem::permissions(runtimeFolder(), std::filesystem::perms::owner_all);
  }

  [[nodiscard]] const std::filesystem::path& folder() const { return folder_.path(); }
  [[nodiscard]] std::filesystem::path configFolder() const { return folder_.path() / "config"; }
  [[nodiscard]] std::filesystem::path speech() const { return folder_.path() / "spoken.wav"; }
  [[nodiscard]] RealDesktop& desktop() { return desktop_; }
  [[nodiscard]] PrivatePulseServer& sound() { return sound_; }
  [[nodiscard]] ChildProcess& agent() { return *agent_; }
  [[nodiscard]] const std::string& expectedOutput() const { return expectedOutput_; }

  // Writes the host's preferences the way a host should: a new file renamed over the old one.
  void writePreferences(const nlohmann::json& preferences) const {
    const auto quillet = configFolder() / "Quillet";
    std::filesystem::create_directories(quillet);
    std::ofstream(quillet / "dictate-prefs.json.new") << preferences.dump();
    std::filesystem::rename(quillet / "dictate-prefs.json.new", quillet / "dictate-prefs.json");
  }

  // The environment a host gives the agent on this desktop: its own folders, the private sound server, the
  // stand-in's port, and no on-device models, so every chunk reaches the stand-in.
  [[nodiscard]] ChildProcess::Environment agentEnvironment() const {
    auto environment = desktop_.environment();
    for (const auto& [name, value] : ChildProcess::Environment{
             {"XDG_CONFIG_HOME", configFolder().string()},
             {"XDG_RUNTIME_DIR", runtimeFolder().string()},
             {"HOME", folder_.path().string()},
             {"PULSE_SERVER", sound_.serverAddress()},
             {"VOICE_PORT", std::to_string(transcriptionServer_.port())},
             {"QUILLET_SPEECH_MODEL_ROOT", (folder_.path() / "no-models").string()},
             {"QT_QPA_PLATFORM", "xcb"}}) {
      environment[name] = value;
    }
    return environment;
  }

  // What the agent must not inherit from the machine the test runs on.
  static std::vector<std::string> removedVariables() {
    return {"QL_SUPABASE_URL", "QL_ANON_KEY", "QL_ACCESS_TOKEN", "QL_REFRESH_TOKEN", "http_proxy",
            "HTTP_PROXY",      "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE"};
  }

  // Starts the agent and waits for its first line to the host.
  bool startAgent() {
    agent_ = std::make_unique<ChildProcess>(QUILLET_DICTATE_BINARY, std::vector<std::string>{}, agentEnvironment(),
                                            removedVariables(), ChildProcess::StandardOutput::separate);
    expectedOutput_ = "{\"qlm_mic\":false}\n";
    return agent_->waitForStandardOutput("\n");
  }

  // One dictation: the shortcut, the speech, the shortcut again; true once the host has heard the work end.
  bool dictate(const std::function<bool()>& pressShortcut) {
    const auto startLines = agent_->standardErrorText().size();
    if (!pressShortcut()) return false;
    if (!RealDesktop::waitUntil(
            [&] {
              agent_->waitForStandardError("\u0001", std::chrono::milliseconds(20));
              return agent_->standardErrorText().find("✅ START ok: mic streaming", startLines) != std::string::npos;
            },
            std::chrono::seconds(20))) {
      return false;
    }
    if (!sound_.play(speech()) || !pressShortcut()) return false;
    expectedOutput_ += kOneDictationOutput;
    return RealDesktop::waitUntil(
        [&] {
          agent_->waitForStandardOutput("\u0001", std::chrono::milliseconds(20));
          return agent_->standardOutputText().size() >= expectedOutput_.size();
        },
        std::chrono::seconds(60));
  }

  // Presses the combination Super+Shift+D, as the preferences below name it.
  bool pressCombination() const { return desktop_.pressKeys("super+shift+d"); }

  static nlohmann::json combinationPreferences() {
    return {{"floatingMic", false},
            {"hotkey",
             {{"type", "combo"}, {"keyCode", 2}, {"modifiers", nlohmann::json::array({"command", "shift"})}}}};
  }

  static int exitStatus(const std::optional<int>& status) {
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }

 private:
  [[nodiscard]] std::filesystem::path runtimeFolder() const { return folder_.path() / "runtime"; }

  std::string spoken_;
  TemporaryDirectory folder_;
  LoopbackHttpServer transcriptionServer_;
  PrivatePulseServer sound_;
  RealDesktop desktop_;
  std::unique_ptr<ChildProcess> agent_;
  std::string expectedOutput_;
};

}  // namespace quillet::test
