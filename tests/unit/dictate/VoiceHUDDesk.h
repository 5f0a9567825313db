#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/contract/BackendEndpoints.h"
#include "common/runtime/NotificationCenter.h"
#include "platform/fake/FakeAudioInput.h"
#include "platform/fake/FakeHUDWindows.h"
#include "platform/fake/FakeResampler.h"
#include "platform/fake/FakeSpellChecker.h"
#include "platform/fake/FakeUrlOpener.h"
#include "platform/fake/MemoryDefaultsStore.h"
#include "platform/linux/curl/CurlHttpClient.h"
#include "quillet-dictate/grammar/GrammarChecker.h"
#include "quillet-dictate/hud/HUDPlacement.h"
#include "quillet-dictate/hud/VoiceHUD.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RecordingHttpClient.h"
#include "tests/unit/dictate/InsertionDesk.h"

namespace quillet::dictate::test {

constexpr const char* kCleanupPath = backend::path::kDictateCleanup;
constexpr const char* kPreferencePath = "/rest/v1/user_preferences";
constexpr float kSpeech = 0.1f;
constexpr std::size_t kFramesPer100Ms = 4800;

// A dictation session on fakes and virtual time: a microphone fed from arrays, a loopback stand-in for the
// backend, two fields of one application, the HUD's windows, and the chunks waiting for their transcription.
class VoiceHUDDesk : public ::testing::Test, protected InsertionDesk {
 protected:
  struct PendingChunk {
    AudioStreamer::Chunk chunk;
    std::function<void(AIOutcome<ChunkTranscription>)> completion;
  };

  VoiceHUDDesk() {
    settings.supabaseAccessToken.set("access");
    firstField = addTextField("Note: ", platform::AXTextRange{6, 0});
    secondField = addTextField("", platform::AXTextRange{0, 0});
    accessibility.focus(firstField);
    currentTarget = InsertionTarget::field(firstField);
    answerPreference(true);
    answerCleanup(200, R"({"cleaned":"We shipped the build on Friday."})");
    server.answer("POST", backend::path::kUsageRecord, 200, "{}", "application/json");
  }

  // The first field back to its text before any dictation, the caret at its end.
  void clearFirstField() {
    accessibility.typeValue(firstField, "Note: ");
    accessibility.setSelectedTextRange(firstField, {6, 0});
  }

  void answerPreference(bool enabled) {
    server.answer("GET", kPreferencePath, 200, nlohmann::json::array({{{"dictation_ai_cleanup", enabled}}}).dump(),
                  "application/json");
  }
  void answerCleanup(int status, const std::string& body) {
    server.answer("POST", kCleanupPath, status, body, "application/json");
  }

  // Speech for `seconds` into the microphone, then a pause long enough to cut a chunk when `thenPause`.
  void speak(double seconds, bool thenPause = false) {
    input.deliverConstant(kSpeech, seconds, kFramesPer100Ms);
    if (thenPause) input.deliverConstant(0, 0.8, kFramesPer100Ms);
    loop.runPending();
  }

  void answerChunk(std::size_t index, const std::string& text) {
    ASSERT_LT(index, pendingChunks.size());
    pendingChunks[index].completion(ChunkTranscription{text, std::nullopt});
    loop.runPending();
  }
  void failChunk(std::size_t index) {
    ASSERT_LT(index, pendingChunks.size());
    pendingChunks[index].completion(AIFailure{VessioError::api("server down")});
    loop.runPending();
  }

  // Runs the loop until the HUD has let go of the stopped session, then lets the HUD fade out.
  bool settle() {
    const bool letGo = loop.runUntil([&] { return !hud->isFinalizing(); }, std::chrono::seconds(20));
    loop.advance(VoiceHUD::kHUDFadeSeconds);
    return letGo;
  }

  // Stops the recording and lets the last chunk reach the transcriber.
  void stopRecording() {
    hud->toggle();
    loop.runPending();
  }

  // The shortcut path: toggle in a field, speak one chunk answered with `spoken`, toggle again.
  void dictate(const std::string& spoken, double seconds = 1.5) {
    hud->toggle();
    loop.runPending();
    speak(seconds);
    stopRecording();
    ASSERT_FALSE(pendingChunks.empty());
    answerChunk(pendingChunks.size() - 1, spoken);
  }

  [[nodiscard]] std::vector<platform::HttpRequest> requestsTo(std::string_view path) const {
    std::vector<platform::HttpRequest> matching;
    for (auto& request : http.sent()) {
      if (request.url.find(path) != std::string::npos) matching.push_back(request);
    }
    return matching;
  }

  [[nodiscard]] std::vector<std::string> historyTexts() const {
    std::vector<std::string> texts;
    for (const auto& item : history.items.get()) texts.push_back(item.text + " | " + item.mode.value_or("-"));
    return texts;
  }

  [[nodiscard]] std::string fieldText(const platform::AccessibilityElement& field) const {
    return accessibility.valueOf(field).value_or("<none>");
  }

  quillet::test::LoopbackHttpServer server;
  platform::fake::MemoryDefaultsStore store;
  NotificationCenter notifications;
  SettingsManager settings{store, notifications, SettingsDefaults{server.url(""), "anon-key-test"}};
  platform::curl::CurlHttpClient curl{loop};
  quillet::test::RecordingHttpClient http{curl};
  AuthService auth{http, settings};
  AIService ai{http, settings, auth, log, loop};
  platform::fake::FakeAudioInput input;
  platform::fake::FakeUrlOpener urlOpener;
  std::shared_ptr<AudioStreamer> streamer =
      AudioStreamer::create(input, platform::fake::FakeResampler::factory(), loop, log, urlOpener);
  VoiceHistoryStore history{store, loop, log};
  platform::fake::FakeHUDWindows windows{loop};
  platform::fake::FakeHUDWindow& window = windows.window;
  platform::fake::FakePromptWindow& prompt = windows.prompt;
  platform::fake::FakeKeyMonitor& keyMonitor = windows.keys;
  platform::fake::FakeMouseLocation& mouse = windows.mouse;
  std::string frontBundle = "org.example.Editor";
  std::vector<PendingChunk> pendingChunks;
  platform::fake::FakeSpellChecker dictionary;
  GrammarChecker grammar{dictionary, store};
  // What the page around the focused field reads as, and how often it was read.
  PageContext page;
  int contextCaptures = 0;
  platform::AccessibilityElement firstField;
  platform::AccessibilityElement secondField;

  std::shared_ptr<VoiceHUD> hud = VoiceHUD::create({
      .settings = settings,
      .streamer = *streamer,
      .microphone = input,
      .transcriber =
          [this](const AudioStreamer::Chunk& chunk, std::function<void(AIOutcome<ChunkTranscription>)> completion) {
            pendingChunks.push_back({chunk, std::move(completion)});
          },
      .ai = ai,
      .insertion = *insertion,
      .history = history,
      .currentTarget = [this] { return currentTarget; },
      .currentBundleID = [this] { return frontBundle; },
      .captureContext =
          [this] {
            ++contextCaptures;
            return page;
          },
      .windows = {windows.window, windows.prompt, windows.keys, windows.screens, windows.mouse},
      .mainLoop = loop,
      .clock = loop,
      .log = log,
      .fieldText =
          [this](const platform::AccessibilityElement& element) {
            return accessibility.valueOf(element).value_or(std::string());
          },
      // The real checker on a scripted dictionary; its answer comes back through the main loop, as a worker's does.
      .checkText =
          [this](const std::string& text, std::function<void(HarperBridge::Checked)> done) {
            loop.post([checked = grammar.check(text), done = std::move(done)]() mutable { done(std::move(checked)); });
          },
  });
};

}  // namespace quillet::dictate::test
