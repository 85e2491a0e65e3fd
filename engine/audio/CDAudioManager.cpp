/*
 * Keeps one process-wide audio manager behind a recursive class lock and builds it on first use,
 * either directly or from an operation queue started by initAsynchronously. Creation uses the
 * configured mode and sets up the session category, a sound engine and kCDLongAudioChannels
 * long-audio channels, with channel 0 as background music, then posts
 * kCDN_AudioManagerInitialised. After that, mute, enable and music calls fan out to the channels
 * and sound engine. Application activity notifications stop channels and later restart them.
 * Session interruptions detach the OpenAL context and reattach it once the session can be
 * activated again, retrying from the scheduler when activation is refused.
 */
#include "audio/CDAudioManager.h"

#include <atomic>
#include <memory>
#include <mutex>

#include <AL/al.h>
#include <AL/alc.h>

#include "audio/SimpleAudioEngine.h"
#include "audio/openal/CDSoundEngine.h"
#include "audio/platform/NotificationCenter.h"
#include "audio/platform/OperationQueue.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/Scheduler.h"

namespace KilnAudio {

const char* const kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";

namespace {

const char* const kWillResignActive = "UIApplicationWillResignActiveNotification";
const char* const kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
const char* const kWillTerminate = "UIApplicationWillTerminateNotification";
const char* const kActivationRetryKey = "CDAudioManager.activationRetry";
constexpr float kActivationRetrySeconds = 0.5f;
constexpr int kActivationRetries = 10;

// A function-local static, so the lock exists before any caller needs it. It is recursive because
// sharedManager calls init, which calls peekSharedManager and takes the same lock again on the
// same thread.
std::recursive_mutex& classLock() {
    static std::recursive_mutex s_lock;
    return s_lock;
}

CDAudioManager* s_sharedManager = nullptr;
// Cleared only by resetSharedManagerState; while false, sharedManager falls back to
// kCDModeEffectsAndMusicUnlessOtherAudio.
std::atomic<bool> s_configured{false};
std::atomic<int> s_configuredMode{kCDModeEffectsAndMusicUnlessOtherAudio};
std::atomic<int> s_sharedManagerState{kCDManagerUninitialised};
// Set by initAsynchronously and cleared only by end; resetSharedManagerState refuses to reset
// while it is set.
std::unique_ptr<platform::OperationQueue> s_initQueue;

// Completes an asynchronous creation on the queue's thread.
class CDAsynchInitialiser : public platform::Operation {
public:
    void main() override {
        Operation::main();
        // Creation goes through sharedManager, so this run and a direct call on another thread
        // share the lock, and only one manager is built.
        CDAudioManager::sharedManager();
    }
};

} // namespace

void CDAudioManager::configure(int mode) {
    // Only stores the mode; a manager already built keeps its mode until setMode is called on it.
    s_configuredMode = mode;
    s_configured = true;
}

CDAudioManager* CDAudioManager::sharedManager() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    // The whole creation runs under the lock, so a second caller blocks until the first has
    // finished and then gets the same manager.
    if (!s_sharedManager) {
        if (!s_configured) {
            s_configuredMode = kCDModeEffectsAndMusicUnlessOtherAudio;
        }
        auto* manager = new CDAudioManager();
        manager->init(s_configuredMode);
        s_sharedManager = manager;
        // Ended with the engine over it (which ends this manager too).
        kiln::CoreServices::addWorkerStop(&SimpleAudioEngine::end);
        // Direct creation goes straight from uninitialised to initialised; initAsynchronously
        // passes through initialising first.
        s_sharedManagerState = kCDManagerInitialised;
        // Posted while the lock is still held, so an observer that calls sharedManager re-enters
        // the recursive lock and gets this manager.
        platform::NotificationCenter::defaultCenter()->postNotification(kCDN_AudioManagerInitialised);
    }
    return s_sharedManager;
}

CDAudioManager* CDAudioManager::peekSharedManager() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    return s_sharedManager;
}

void CDAudioManager::initAsynchronously(int mode) {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    // Only the first asynchronous request counts; a second request, or one made after a direct
    // creation, returns without changing the mode.
    if (s_sharedManagerState != kCDManagerUninitialised) {
        return;
    }
    s_sharedManagerState = kCDManagerInitialising;
    configure(mode);
    s_initQueue = std::make_unique<platform::OperationQueue>();
    auto* initialiser = new CDAsynchInitialiser();
    s_initQueue->addOperation(initialiser);
    initialiser->release();
}

int CDAudioManager::sharedManagerState() { return s_sharedManagerState; }

void CDAudioManager::end() {
    // A creation still queued runs to its end first.
    s_initQueue.reset();
    CDAudioManager* manager = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(classLock());
        // The state is left as it is; only resetSharedManagerState returns it to uninitialised, so
        // initAsynchronously refuses until then.
        manager = s_sharedManager;
        s_sharedManager = nullptr;
    }
    if (manager) {
        manager->release();
    }
}

void CDAudioManager::resetSharedManagerState() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    // Refuses while a manager exists or a queue is still held, so the state can only go back to
    // uninitialised after end.
    if (!s_sharedManager && !s_initQueue) {
        s_sharedManagerState = kCDManagerUninitialised;
        s_configured = false;
    }
}

bool CDAudioManager::init(int mode) {
    // During first creation sharedManager publishes only after init returns, so the shared pointer
    // is still null here and the check passes. Any later, separate instance refuses.
    if (CDAudioManager* shared = peekSharedManager(); shared && shared != this) {
        kiln::log("Attempted to allocate a second instance of a singleton.");
        return false;
    }
    platform::AudioSession::sharedInstance()->setDelegate(this);
    _mode = mode;
    _backgroundMusicCompletionSelector = nullptr;
    _backgroundMusicCompletionListener = nullptr;
    _isObservingAppEvents = false;
    _mute = false;
    _resigned = false;
    _interrupted = false;
    _audioSessionActive = false;
    _enabled = true;
    // Chooses the session category and whether music may play; in the default mode this depends on
    // whether other audio is playing at this moment.
    setMode(mode);
    _soundEngine = new CDSoundEngine();
    _soundEngine->init();
    for (int i = 0; i < kCDLongAudioChannels; ++i) {
        auto* channel = new CDLongAudioSource();
        // Only channel 0 is flagged as background music, which changes how it reacts when its
        // player's interruption ends.
        channel->setBackgroundMusic(i == 0);
        _audioSourceChannels.push_back(channel);
    }
    _backgroundMusic = _audioSourceChannels[0];
    // Channel 1 gets no delegate here, so its finishing is never reported to the manager.
    _backgroundMusic->setDelegate(this);
    // The lambda captures this; the destructor removes the observer before the manager goes away.
    platform::NotificationCenter::defaultCenter()->addObserver(this, kCDN_BadAlContext,
                                                               [this] { badAlContextHandler(); });
    return true;
}

CDAudioManager::~CDAudioManager() {
    // Cancelled first, because the scheduled retry callback captures this.
    cancelActivationRetries();
    stopBackgroundMusic();
    KILN_SAFE_RELEASE_NULL(_soundEngine);
    platform::NotificationCenter::defaultCenter()->removeObserver(this);
    platform::AudioSession* session = platform::AudioSession::sharedInstance();
    // The session is deactivated before the delegate is cleared, and the delegate is cleared only
    // if it still points here.
    audioSessionSetActive(false);
    if (session->delegate() == this) {
        session->setDelegate(nullptr);
    }
    for (CDLongAudioSource* channel : _audioSourceChannels) {
        // Delegates are cleared before the release, so a channel that outlives the manager cannot
        // call back into it.
        channel->setDelegate(nullptr);
        channel->release();
    }
    _audioSourceChannels.clear();
    _backgroundMusic = nullptr;
}

void CDAudioManager::setMode(int mode) {
    _mode = mode;
    switch (mode) {
    case kCDModeEffectsOnly:
        _audioSessionCategory = platform::AudioSession::CategoryAmbient;
        _willPlayBackgroundMusic = false;
        break;
    case kCDModeEffectsAndMusic:
        _audioSessionCategory = platform::AudioSession::CategorySoloAmbient;
        _willPlayBackgroundMusic = true;
        break;
    case kCDModeMediaPlayback:
        _audioSessionCategory = platform::AudioSession::CategoryPlayback;
        _willPlayBackgroundMusic = true;
        break;
    case kCDModePlayAndRecord:
        _audioSessionCategory = platform::AudioSession::CategoryPlayAndRecord;
        _willPlayBackgroundMusic = true;
        break;
    default:  // kCDModeEffectsAndMusicUnlessOtherAudio and every unknown mode
        // For example, mode 2 with another app playing gives CategoryAmbient and no music; with
        // nothing else playing it gives CategorySoloAmbient and music.
        if (isOtherAudioPlaying()) {
            _audioSessionCategory = platform::AudioSession::CategoryAmbient;
            _willPlayBackgroundMusic = false;
        } else {
            _audioSessionCategory = platform::AudioSession::CategorySoloAmbient;
            _willPlayBackgroundMusic = true;
        }
        break;
    }
    // Applied on every call, even when the mode is unchanged. applicationDidBecomeActive relies on
    // this to replace the ambient category set on resign.
    audioSessionSetCategory(_audioSessionCategory);
}

bool CDAudioManager::isOtherAudioPlaying() const {
    return platform::AudioSession::sharedInstance()->isOtherAudioPlaying();
}

bool CDAudioManager::isDeviceMuted() const {
    return platform::AudioSession::sharedInstance()->audioRoute().empty();
}

bool CDAudioManager::audioSessionSetCategory(const std::string& category) {
    return platform::AudioSession::sharedInstance()->setCategory(category);
}

bool CDAudioManager::audioSessionSetActive(bool active) {
    if (platform::AudioSession::sharedInstance()->setActive(active)) {
        // The cached flag changes only when the session accepts the change, so a refused
        // activation leaves it as it was.
        _audioSessionActive = active;
        return true;
    }
    return false;
}

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel) const {
    // With two channels, 0 and 1 are valid; -1 or 2 yields nullptr, and audioSourceLoad then loads
    // nothing.
    if (channel < 0 || channel >= static_cast<int>(_audioSourceChannels.size())) {
        return nullptr;
    }
    return _audioSourceChannels[channel];
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel) {
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source) {
        source->load(filePath);
    }
    return source;
}

void CDAudioManager::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    _mute = mute;
    _soundEngine->setMute(mute);
    for (CDLongAudioSource* channel : _audioSourceChannels) {
        channel->setMute(mute);
    }
}

void CDAudioManager::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    _soundEngine->setEnabled(enabled);
    for (CDLongAudioSource* channel : _audioSourceChannels) {
        channel->setEnabled(enabled);
    }
}

// Uses the one-argument load, so preloading the file that is already loaded pauses and rewinds it,
// and rewind plays it again when the channel is enabled.
void CDAudioManager::preloadBackgroundMusic(const std::string& filePath) { _backgroundMusic->load(filePath); }

void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop) {
    // In kCDModeEffectsOnly maySound is false: the file loads, and if it was already loaded it is
    // stopped at its start, but nothing plays.
    bool maySound = _willPlayBackgroundMusic && !_mute;
    // Reloading the loaded file must not start it when music may not sound.
    _backgroundMusic->load(filePath, maySound);
    // -1 sets endless repeats; 0 plays the file once.
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    if (maySound) {
        _backgroundMusic->play();
    }
}

void CDAudioManager::stopBackgroundMusic() {
    if (_backgroundMusic) {
        _backgroundMusic->stop();
    }
}

void CDAudioManager::pauseBackgroundMusic() { _backgroundMusic->pause(); }

void CDAudioManager::rewindBackgroundMusic() { _backgroundMusic->rewind(); }

void CDAudioManager::resumeBackgroundMusic() {
    // A stopped channel ignores resume itself, so only a paused channel in a mode that allows
    // music restarts here.
    if (_willPlayBackgroundMusic && !_mute && _backgroundMusic->paused()) {
        _backgroundMusic->resume();
    }
}

bool CDAudioManager::isBackgroundMusicPlaying() const { return _backgroundMusic->isPlaying(); }

void CDAudioManager::setBackgroundMusicCompletionListener(void* listener, std::function<void()> selector) {
    // The listener pointer is only stored; cdAudioSourceDidFinishPlaying calls the selector alone.
    _backgroundMusicCompletionListener = listener;
    _backgroundMusicCompletionSelector = std::move(selector);
}

void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource*) {
    if (_backgroundMusicCompletionSelector) {
        _backgroundMusicCompletionSelector();
    }
}

void CDAudioManager::setResignBehavior(int resignBehavior, bool autoHandle) {
    // Observers are added only once; a later call with autoHandle false leaves them in place and
    // only changes the behaviour.
    if (autoHandle && !_isObservingAppEvents) {
        platform::NotificationCenter* center = platform::NotificationCenter::defaultCenter();
        center->addObserver(this, kWillResignActive, [this] { applicationWillResignActive(); });
        center->addObserver(this, kDidBecomeActive, [this] { applicationDidBecomeActive(); });
        center->addObserver(this, kWillTerminate, [this] { applicationWillTerminate(); });
        _isObservingAppEvents = true;
    }
    _resignBehavior = resignBehavior;
}

void CDAudioManager::applicationWillResignActive() {
    _resigned = true;
    // Dropped to ambient on resign; setMode restores the mode's own category when the application
    // becomes active.
    audioSessionSetCategory(platform::AudioSession::CategoryAmbient);
    switch (_resignBehavior) {
    case kCDResignStop:
        for (CDLongAudioSource* channel : _audioSourceChannels) {
            channel->stop();
        }
        break;
    case kCDResignStopAndResume:
        for (CDLongAudioSource* channel : _audioSourceChannels) {
            // A playing channel saves its position before it is stopped, so becoming active can
            // seek back to it; other channels have systemPaused cleared so they stay silent.
            if (channel->isPlaying()) {
                channel->setSystemPaused(true);
                channel->setSystemPauseLocation(channel->audioSourcePlayer()->currentTime());
            } else {
                channel->setSystemPaused(false);
            }
            channel->stop();
        }
        break;
    default:
        break;
    }
}

void CDAudioManager::applicationDidBecomeActive() {
    // Only undoes a resign this manager saw; a become-active message without one is ignored.
    if (!_resigned) {
        return;
    }
    _resigned = false;
    setMode(_mode);
    // Channels resume only if the mode, re-evaluated by setMode, still allows music; otherwise
    // their systemPaused flags stay set.
    if (_resignBehavior == kCDResignStopAndResume && _willPlayBackgroundMusic) {
        for (CDLongAudioSource* channel : _audioSourceChannels) {
            if (channel->systemPaused()) {
                if (channel->audioSourcePlayer()) {
                    channel->audioSourcePlayer()->setCurrentTime(channel->systemPauseLocation());
                }
                // play does nothing on a disabled channel, yet its flag is still cleared on the
                // next line.
                channel->play();
                channel->setSystemPaused(false);
            }
        }
    }
}

void CDAudioManager::applicationWillTerminate() { stopBackgroundMusic(); }

void CDAudioManager::beginInterruption() { audioSessionInterrupted(); }

void CDAudioManager::endInterruption() { audioSessionResumed(); }

void CDAudioManager::audioSessionInterrupted() {
    // A repeated begin is ignored, and pending activation retries are dropped because the session
    // is going away again.
    if (_interrupted) {
        return;
    }
    _interrupted = true;
    cancelActivationRetries();
    audioSessionSetActive(false);
    // The context is detached so that no OpenAL call uses it during the interruption; alGetError
    // then clears any error this leaves behind.
    if (alcGetCurrentContext()) {
        alcMakeContextCurrent(nullptr);
        alGetError();
    }
}

void CDAudioManager::audioSessionResumed() {
    if (!_interrupted) {
        return;
    }
    _interrupted = false;
    if (audioSessionSetActive(true)) {
        finishResume();
        return;
    }
    kiln::CoreServices* services = kiln::CoreServices::peek();
    // Without core services there is no scheduler, so the context is restored even though the
    // session is not active.
    if (!services) {
        finishResume();
        return;
    }
    _activationRetriesLeft = kActivationRetries;
    services->getScheduler()->schedule([this](float) { retryActivation(); }, this, kActivationRetrySeconds, false,
                                       kActivationRetryKey);
}

void CDAudioManager::retryActivation() {
    --_activationRetriesLeft;
    // Trace: retries start at 10 and each call counts down first, so the tenth failure reaches 0,
    // cancels the schedule and restores the context anyway.
    if (audioSessionSetActive(true) || _activationRetriesLeft <= 0) {
        cancelActivationRetries();
        finishResume();
    }
}

void CDAudioManager::cancelActivationRetries() {
    // Zeroing the count also makes a callback that still arrives finish on its first run, because
    // the count goes to -1.
    _activationRetriesLeft = 0;
    if (kiln::CoreServices* services = kiln::CoreServices::peek()) {
        services->getScheduler()->unschedule(kActivationRetryKey, this);
    }
}

void CDAudioManager::finishResume() {
    // Restores the sound engine's own context only when no context is current, so a context made
    // current elsewhere is left alone.
    if (!alcGetCurrentContext() && _soundEngine && _soundEngine->openALContext()) {
        alcMakeContextCurrent(_soundEngine->openALContext());
        alGetError();
    }
}

void CDAudioManager::badAlContextHandler() {
    // A bad-context report during an interruption with no current context is treated as the end of
    // that interruption.
    if (_interrupted && !alcGetCurrentContext()) {
        audioSessionResumed();
    }
}

} // namespace KilnAudio
