// quillet-dictate: the background dictation agent started by the host.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "common/runtime/NotificationCenter.h"
#include "common/runtime/WorkerPool.h"
#include "platform/linux/curl/CurlHttpClient.h"
#include "platform/linux/atspi/AtspiAccessibility.h"
#include "platform/linux/nuspell/NuspellSpellChecker.h"
#include "platform/linux/identity/ProcessAppIdentity.h"
#include "platform/linux/pulse/PulseAudioInput.h"
#include "platform/linux/qt/QtHUDWindow.h"
#include "platform/linux/qt/QtKeyMonitor.h"
#include "platform/linux/qt/QtPasteboard.h"
#include "platform/linux/qt/QtPromptWindow.h"
#include "platform/linux/qt/QtTextLayout.h"
#include "platform/linux/x11/X11ApplicationActivation.h"
#include "platform/linux/x11/X11GlobalClickMonitor.h"
#include "platform/linux/x11/X11KeyboardTap.h"
#include "platform/linux/x11/X11Workspace.h"
#include "platform/linux/x11/XTestKeySynth.h"
#include "quillet-dictate/accessibility/AccessibilityMonitor.h"
#include "quillet-dictate/accessibility/ContextSniffer.h"
#include "quillet-dictate/accessibility/FieldGeometry.h"
#include "quillet-dictate/accessibility/TextInsertion.h"
#include "quillet-dictate/audio/AudioStreamer.h"
#include "quillet-dictate/backend/AIService.h"
#include "quillet-dictate/grammar/GrammarChecker.h"
#include "quillet-dictate/grammar/HarperBridge.h"
#include "quillet-dictate/history/VoiceHistoryStore.h"
#include "quillet-dictate/hud/AccountAuthCard.h"
#include "quillet-dictate/hud/VoiceHUD.h"
#include "quillet-dictate/shell/AppDelegate.h"
#include "quillet-dictate/shell/ShortcutRecognizer.h"
#include "quillet-dictate/views/DesignTokens.h"
#include "quillet-dictate/views/NoTargetPromptView.h"
#include "quillet-dictate/views/hud/HUDView.h"
#include "platform/linux/inotify/InotifyFolderWatch.h"
#include "platform/linux/pocketsphinx/PocketSphinxRecognizer.h"
#include "platform/linux/posix/SystemClock.h"
#include "platform/linux/qt/QtDBusSingleInstance.h"
#include "platform/linux/qt/QtMainLoop.h"
#include "platform/linux/qt/QtMouseLocation.h"
#include "platform/linux/qt/QtScreens.h"
#include "platform/linux/qt/QtMessageRouting.h"
#include "platform/linux/qt/QtTerminationSignals.h"
#include "platform/linux/sndfile/SndfileAudioFiles.h"
#include "platform/linux/soxr/SoxrResampler.h"
#include "platform/linux/sqlite/SqliteDefaultsStore.h"
#include "platform/linux/xdg/XdgPaths.h"
#include "platform/linux/xdg/XdgUrlOpener.h"
#include "quillet-dictate/backend/AuthService.h"
#include "quillet-dictate/shell/DeploymentConfig.h"
#include "quillet-dictate/shell/DeveloperSwitch.h"
#include "quillet-dictate/shell/DictateFileJob.h"
#include "quillet-dictate/shell/DictatePrefsBridge.h"
#include "quillet-dictate/shell/ProcessEntry.h"
#include "quillet-dictate/shell/SettingsManager.h"
#include "quillet-dictate/shell/VxLog.h"
#include "quillet-dictate/transcription/MuseTranscriber.h"
#include "quillet-dictate/transcription/SpeechAnalyzerTranscriber.h"
#include "quillet-dictate/transcription/TranscriptionRouter.h"
#include "quillet-dictate/overlay/FieldAccess.h"
#include "quillet-dictate/views/DesignPreviews.h"
#include "quillet-dictate/views/GrammarCapsuleWindow.h"
#include "quillet-dictate/views/RecordingCapsuleWindow.h"

using namespace quillet;

namespace {

// The transcription side of a dictation: the backend session, the cloud route, the on-device
// recogniser and the router in front of them.
struct TranscriptionServices {
  TranscriptionServices(platform::MainLoop& mainLoop, const platform::Clock& clock, dictate::SettingsManager& settings,
                        const dictate::VxLog& log, platform::AudioFiles& files)
      : http(mainLoop),
        workers(mainLoop, std::max(1U, std::thread::hardware_concurrency())),
        auth(http, settings),
        cloud(http, settings, auth, clock, dictate::deployment::kSpeechServiceBatchURL),
        router(dictate::TranscriptionRouter::Engines{cloud, onDeviceTranscriber(log, files), http}, workers, mainLoop,
               clock, settings, log) {}

  // The on-device route exists when a recogniser model for its locale is installed. The models'
  // folder may be moved with QUILLET_SPEECH_MODEL_ROOT (a folder without models turns the route off).
  static dictate::TranscriptionRouter::OnDeviceTranscribe onDeviceTranscriber(const dictate::VxLog& log,
                                                                              platform::AudioFiles& files) {
    // Never destroyed: a decode abandoned at exit (a model still loading) may use them until the process ends.
    static auto* recognizer = new platform::pocketsphinx::PocketSphinxRecognizer(
        platform::pocketsphinx::PocketSphinxRecognizer::modelRoot(platform::processEnvironment));
    const auto locales = recognizer->installedLocales();
    if (std::find(locales.begin(), locales.end(), dictate::TranscriptionRouter::kOnDeviceLocale) == locales.end()) {
      return {};
    }
    static auto* transcriber =
        new dictate::SpeechAnalyzerTranscriber(*recognizer, files, platform::soxr::SoxrResampler::factory(), log,
                                               platform::xdg::XdgPaths().temporaryDirectory());
    return [](const std::vector<std::uint8_t>& wav, const std::string& locale, std::stop_token stop) {
      return transcriber->transcribe(wav, locale, std::move(stop));
    };
  }

  // Requests on their own I/O thread, decodes on one thread per core; both give up what is in flight
  // when they end, so the agent exits promptly.
  platform::curl::CurlHttpClient http;
  WorkerPool workers;
  dictate::AuthService auth;
  dictate::MuseTranscriber cloud;
  dictate::TranscriptionRouter router;
};

// The design previews are the same images on every machine: drawn offscreen, never on the user's screen.
int renderPreviews(const dictate::RenderPreviews& request, int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  static const platform::posix::SystemClock clock;
  platform::qt::QtMainLoop mainLoop;
  dictate::DesignPreviews previews(mainLoop, clock);
  const auto rendered = previews.renderAll(request.directory.value_or(QDir::tempPath().toStdString()),
                                           [](const std::string& path) { std::cout << "wrote " << path << std::endl; });
  if (rendered.failed()) {
    std::cerr << "quillet-dictate: " << rendered.error().description() << '\n';
    return 1;
  }
  return 0;
}

// The recording capsule alone, recording, for a look at it on the screen; offscreen where there is no display.
int showCard(const dictate::ShowCard& request, int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);
  static const platform::posix::SystemClock clock;
  platform::qt::QtMainLoop mainLoop;
  platform::qt::QtTerminationSignals terminationSignals;
  terminationSignals.onTermination([&mainLoop](int) { mainLoop.quit(0); });
  platform::qt::QtScreens screens;
  platform::qt::QtMouseLocation mouse;
  dictate::VoiceLevels levels(clock);
  dictate::RecordingCapsuleWindow capsule(levels, mainLoop, clock, screens, mouse);
  capsule.panel().isRecording = true;
  capsule.panel().isWorking = false;
  capsule.panel().reconcile();
  const auto scheduledExit = mainLoop.after(request.seconds, [&mainLoop] { mainLoop.quit(0); });
  return mainLoop.run();
}

// The spelling dictionary of the user's language and the checker on it, kept together for as long as a check may
// still use them.
struct LoadedGrammarChecker {
  LoadedGrammarChecker(std::unique_ptr<platform::nuspell::NuspellSpellChecker> loaded, platform::DefaultsStore& store)
      : dictionary(std::move(loaded)), checker(*dictionary, store) {}

  std::unique_ptr<platform::nuspell::NuspellSpellChecker> dictionary;
  dictate::GrammarChecker checker;
};

// The running agent's parts on the real services: the focus tracker and insertion over AT-SPI and X11, the
// microphone, the dictation session with its HUD, prompt and capsule windows, the field capsule with its checker,
// and the shortcut.
struct DictationAgent {
  DictationAgent(platform::qt::QtMainLoop& mainLoop, const platform::Clock& clock, platform::DefaultsStore& store,
                 dictate::SettingsManager& settings, const dictate::VxLog& log, TranscriptionServices& services)
      : accessibility(mainLoop),
        workspace(mainLoop, identity),
        clicks(mainLoop),
        geometry({accessibility, identity, screens, layout, nullptr, log}),
        monitor(dictate::AccessibilityMonitor::create(
            {accessibility, workspace, identity, mainLoop, clock, screens, clicks, log, geometry})),
        contextSniffer({accessibility, workspace, [this] { return monitor->currentElement(); },
                        [this] { return monitor->currentBundleID(); }}),
        insertion(
            dictate::TextInsertion::create({accessibility, identity, clipboard, primarySelection, keys, activation,
                                            mainLoop, log, [this] { return monitor->insertionTarget(); }})),
        ai(services.http, settings, services.auth, log, clock),
        microphone(std::string(), "quillet-dictate"),
        streamer(dictate::AudioStreamer::create(microphone, platform::soxr::SoxrResampler::factory(), mainLoop, log,
                                                urlOpener)),
        history(store, clock, log),
        hudWindow(nullptr, {.plate = QRectF(0, 0, dictate::HUDView::kWidth, dictate::HUDView::kHeight),
                            .plateRadius = dictate::design::radius::hud}),
        prompt(new dictate::NoTargetPromptView(),
               {.plate = dictate::NoTargetPromptView::plateRect(), .plateRadius = dictate::design::radius::prompt}),
        hud(dictate::VoiceHUD::create({
            .settings = settings,
            .streamer = *streamer,
            .microphone = microphone,
            .transcriber = services.router.chunkTranscriber(),
            .ai = ai,
            .insertion = *insertion,
            .history = history,
            .currentTarget = [this] { return monitor->insertionTarget(); },
            .currentBundleID = [this] { return monitor->currentBundleID(); },
            .captureContext = [this] { return contextSniffer.capture(); },
            .windows = {hudWindow, prompt, keyMonitor, screens, mouse},
            .mainLoop = mainLoop,
            .clock = clock,
            .log = log,
            .fieldText = [this](const platform::AccessibilityElement& element) { return monitor->textOf(element); },
            .checkText =
                [this](const std::string& text, std::function<void(dictate::HarperBridge::Checked)> done) {
                  grammarWorkers.run([bridge = fieldCapsule.indicator().checker(), text] { return bridge->checkBoth(text); },
                                     std::move(done));
                },
        })),
        capsule(hud->vm().levels, mainLoop, clock, screens, mouse),
        fieldAccess(dictate::fieldAccessOf(*monitor, accessibility)),
        grammarWorkers(mainLoop, 1),
        fieldCapsule(
            {
                .field = fieldAccess,
                .screens = screens,
                .mouse = mouse,
                .clickMonitors =
                    [&mainLoop] { return std::make_unique<platform::x11::X11GlobalClickMonitor>(mainLoop); },
                .settings = settings,
                .workers = grammarWorkers,
                .mainLoop = mainLoop,
                .log = log,
            },
            clock, hud->vm().levels),
        keyboard(mainLoop),
        shortcut(keyboard, mainLoop, clock, log, {[this] { dictationTrigger(); }, [this] { hud->stop(); }}),
        accountCard(dictate::AccountAuthCard::create(services.auth)) {
    // The HUD's view reads the session's model, so it comes once the session exists.
    auto* view = new dictate::HUDView(hud->vm(), history, settings, accountCard);
    view->signOut = [&services] { services.auth.signOut(); };
    hudWindow.window().setContent(view);
    loadGrammarChecker(store, log);
  }

  // Reads the dictionary of the user's language off the main thread; until it is there, checks find nothing.
  void loadGrammarChecker(platform::DefaultsStore& store, const dictate::VxLog& log) {
    const auto language = platform::nuspell::NuspellSpellChecker::languageFromEnvironment(platform::processEnvironment)
                              .value_or(platform::nuspell::NuspellSpellChecker::kFallbackLanguage);
    grammarWorkers.run([language] { return platform::nuspell::NuspellSpellChecker::open(language); },
                       [this, &store, &log](auto opened) {
                         if (opened.failed()) {
                           log.log("⚠️ grammar checks find nothing: " + opened.error().description());
                           return;
                         }
                         const std::string loadedLanguage = opened.value()->language();
                         auto loaded = std::make_shared<LoadedGrammarChecker>(std::move(opened).value(), store);
                         fieldCapsule.indicator().useChecker(std::make_shared<dictate::HarperBridge>(
                             std::shared_ptr<dictate::GrammarChecker>(loaded, &loaded->checker)));
                         log.log("📚 grammar dictionary loaded: " + loadedLanguage);
                       });
  }

  platform::atspi::AtspiAccessibility accessibility;
  platform::identity::ProcessAppIdentity identity;
  platform::x11::X11Workspace workspace;
  platform::x11::X11GlobalClickMonitor clicks;
  platform::qt::QtScreens screens;
  platform::qt::QtTextLayout layout;
  platform::qt::QtMouseLocation mouse;
  dictate::FieldGeometry geometry;
  std::shared_ptr<dictate::AccessibilityMonitor> monitor;
  dictate::ContextSniffer contextSniffer;
  platform::qt::QtPasteboard clipboard;
  platform::qt::QtPasteboard primarySelection{platform::qt::QtPasteboard::Selection::primary};
  platform::x11::XTestKeySynth keys;
  platform::x11::X11ApplicationActivation activation;
  std::shared_ptr<dictate::TextInsertion> insertion;
  dictate::AIService ai;
  platform::pulse::PulseAudioInput microphone;
  platform::xdg::XdgUrlOpener urlOpener;
  std::shared_ptr<dictate::AudioStreamer> streamer;
  dictate::VoiceHistoryStore history;
  platform::qt::QtHUDWindow hudWindow;
  platform::qt::QtPromptWindow prompt;
  platform::qt::QtKeyMonitor keyMonitor;
  std::shared_ptr<dictate::VoiceHUD> hud;
  dictate::RecordingCapsuleWindow capsule;
  dictate::FieldAccess fieldAccess;
  // One thread of its own, so that a check never waits behind a transcription's decoding.
  WorkerPool grammarWorkers;
  dictate::GrammarCapsuleWindow fieldCapsule;
  // The shortcut's dictation; the delegate takes it over once it exists.
  std::function<void()> dictationTrigger = [this] { hud->toggle(); };
  platform::x11::X11KeyboardTap keyboard;
  dictate::ShortcutRecognizer shortcut;
  std::shared_ptr<dictate::AccountAuthCard> accountCard;
};

}  // namespace

int main(int argc, char* argv[]) {
  // Before any thread exists, so that every thread leaves SIGTERM and SIGINT to the main loop.
  platform::qt::QtTerminationSignals::blockInAllThreads();

  // The developer switches come first and touch neither the log nor the settings of an agent that may be running.
  if (const auto developer = dictate::developerSwitch(std::vector<std::string>(argv + 1, argv + argc))) {
    if (const auto* previews = std::get_if<dictate::RenderPreviews>(&*developer)) {
      return renderPreviews(*previews, argc, argv);
    }
    return showCard(std::get<dictate::ShowCard>(*developer), argc, argv);
  }

  std::vector<std::string> ignoredArguments;
  const auto arguments =
      dictate::DictateFileJob::parseArguments(std::vector<std::string>(argv + 1, argv + argc), ignoredArguments);
  if (arguments.failed()) {
    std::cerr << "quillet-dictate: " << arguments.error().description()
              << "\nusage: quillet-dictate [--dictate-file PATH [--realtime] | --render-previews [DIR] | --show-card "
                 "[SECONDS]]\n";
    return 64;
  }

  // The log and the settings live as long as the process: work abandoned at exit may still use them.
  static const platform::posix::SystemClock clock;
  static dictate::VxLog log(dictate::VxLog::kDefaultPath, clock);
  static platform::sqlite::SqliteDefaultsStore store(
      platform::sqlite::SqliteDefaultsStore::defaultPath(platform::xdg::XdgPaths()));
  static dictate::SettingsManager settings(store, NotificationCenter::shared());
  // Never destroyed: a decode abandoned at exit may still read its chunk through it.
  static auto* audioFiles = new platform::sndfile::SndfileAudioFiles();

  // Qt's own warnings go to the log like every other line, tagged as Qt's.
  platform::qt::routeQtMessages([](std::string_view line) {
    if (line.ends_with('\n')) line.remove_suffix(1);
    log.log(std::string(line));
  });
  // An accessory agent: no window at start and no taskbar entry. Its windows need a display; without one (a headless
  // host or test) they are drawn offscreen and everything else works as usual.
  if (!arguments.value() && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  const std::unique_ptr<QCoreApplication> application =
      arguments.value() ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QApplication>(argc, argv);
  QCoreApplication::setApplicationName("quillet-dictate");
  QCoreApplication::setApplicationVersion("1.0.3");

  // One agent per session: a second start hands over to the running one before it touches the log, the settings or
  // the session the environment carries, which belong to that agent.
  platform::qt::QtDBusSingleInstance singleInstance(QStringLiteral("app.quillet.Dictate"));
  std::optional<std::string> singleInstanceFailure;
  if (!arguments.value()) {
    const auto claim = singleInstance.claim();
    if (claim.failed()) {
      singleInstanceFailure = claim.error().description();
    } else if (claim.value() == platform::SingleInstance::Claim::handedToRunningCopy) {
      std::cerr << "quillet-dictate: already running in this session; asked it to come forward\n";
      return 0;
    }
  }

  // The log starts empty at each launch, before this launch's own first lines.
  log.emptyFile();
  // A host or launcher may pass arguments of its own; they do not stop the agent.
  for (const auto& argument : ignoredArguments) log.log("ignoring unknown argument: " + argument);
  if (singleInstanceFailure) log.log("⚠️ re-open unavailable (" + *singleInstanceFailure + "); running on its own");

  dictate::ProcessEntry::applyEnvironment(platform::processEnvironment, settings, log);

  platform::qt::QtMainLoop mainLoop;
  platform::qt::QtTerminationSignals terminationSignals;
  // The host ends the agent with a signal; that is a normal end, not a failure.
  terminationSignals.onTermination([&mainLoop](int) { mainLoop.quit(0); });

  if (const auto& options = arguments.value()) {
    TranscriptionServices services(mainLoop, clock, settings, log, *audioFiles);
    platform::xdg::XdgUrlOpener urlOpener;
    dictate::DictateFileJob job(mainLoop, clock, *audioFiles, platform::soxr::SoxrResampler::factory(),
                                services.router.chunkTranscriber(), log, urlOpener, std::cerr, std::cout);
    job.run(*options, [&mainLoop](int exitStatus) { mainLoop.quit(exitStatus); });
    return mainLoop.run();
  }

  // The host's dictation preferences, read now and again after each change it makes to the file.
  const platform::xdg::XdgPaths paths;
  platform::inotify::InotifyFolderWatch prefsWatch(mainLoop);
  dictate::DictatePrefsBridge prefs(paths, prefsWatch, mainLoop, log);

  TranscriptionServices services(mainLoop, clock, settings, log, *audioFiles);
  DictationAgent agent(mainLoop, clock, store, settings, log, services);
  auto delegate = dictate::AppDelegate::create({
      .hud = *agent.hud,
      .indicator = agent.fieldCapsule.indicator(),
      .recordingPanel = agent.capsule.panel(),
      .shortcut = agent.shortcut,
      .prefs = prefs,
      .settings = settings,
      .defaults = store,
      .accessibility = agent.accessibility,
      .monitor = *agent.monitor,
      .notifications = NotificationCenter::shared(),
      .mainLoop = mainLoop,
      .log = log,
      .hostOutput = std::cout,
  });
  // A later start in the same session comes here instead of running beside this agent.
  agent.dictationTrigger = [weakDelegate = std::weak_ptr(delegate)] {
    if (const auto target = weakDelegate.lock()) target->triggerDictation();
  };
  singleInstance.onActivate = [weakDelegate = std::weak_ptr(delegate)] {
    log.log("↩️ re-open: started again in this session");
    if (const auto target = weakDelegate.lock()) target->openSettings();
  };
  delegate->applicationDidFinishLaunching();
  return mainLoop.run();
}
