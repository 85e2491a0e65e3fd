/*
 * Owns an OpenAL device and context, a fixed array of sources, and a growable vector of buffer
 * slots indexed by sound id. It plays buffers on sources picked round robin from source groups.
 * init opens OpenAL and puts every source in one group. loadBuffer decodes a file into a slot,
 * either on the caller's thread or through loader operations on their own queues, with a recursive
 * mutex guarding the slots. playSound and sound sources attach a slot's buffer to a group's
 * source, and a held sound source locks its source out of group picks until it is released. When
 * OpenAL cannot start, _functioning stays false and play and source requests are refused.
 */
#include "audio/openal/CDSoundEngine.h"

#include <algorithm>

#include <AL/al.h>
#include <AL/alc.h>

#include "audio/openal/CDAsynchBufferLoader.h"
#include "audio/openal/CDAudioData.h"
#include "audio/openal/CDSoundSource.h"
#include "audio/CDUtilities.h"
#include "audio/platform/NotificationCenter.h"
#include "audio/platform/OperationQueue.h"
#include "core/Log.h"

namespace KilnAudio {

const char* const kCDN_BadAlContext = "kCDN_BadAlContext";
const char* const kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";

namespace {
// A rate set before an engine is made applies to every engine opened later; without it each init
// falls back to the default.
bool s_mixerRateSet = false;
float s_mixerSampleRate = CD_SAMPLE_RATE_DEFAULT;

// Only these kinds count as group sizes; any other value becomes an empty group.
bool isNumber(const kiln::Value& value) {
    switch (value.getType()) {
    case kiln::Value::Type::BYTE:
    case kiln::Value::Type::INTEGER:
    case kiln::Value::Type::FLOAT:
    case kiln::Value::Type::DOUBLE:
    case kiln::Value::Type::BOOLEAN:
        return true;
    default:
        return false;
    }
}
} // namespace

void CDSoundEngine::setMixerSampleRate(float sampleRate) {
    s_mixerRateSet = true;
    s_mixerSampleRate = sampleRate;
}

CDSoundEngine* CDSoundEngine::create() {
    auto* engine = new CDSoundEngine();
    engine->init();
    engine->autorelease();
    return engine;
}

CDSoundEngine::CDSoundEngine() = default;

bool CDSoundEngine::init() {
    _asynchLoadProgress = 0.0f;
    // The slots must exist before initOpenAL generates OpenAL buffers for indices 0 to
    // CD_BUFFERS_START-1.
    _buffers.assign(CD_BUFFERS_START, _bufferInfo());
    if (initOpenAL()) {
        // Makes one group holding every created source, so group 0 plays before any groups are
        // defined.
        setUpSourceGroups(&_sourceTotal, 1);
        _functioning = true;
        // Read after _functioning is set, so the value comes from the OpenAL listener and not from
        // the stored field.
        _preMuteGain = masterGain();
        _mute = false;
        _enabled = true;
        testGetGain();
    } else {
        _functioning = false;
    }
    // Returns true even without OpenAL; the failure shows only as _functioning being false, and
    // later calls refuse on it.
    return true;
}

bool CDSoundEngine::initOpenAL() {
    _context = nullptr;
    bool rateChosen = s_mixerRateSet;
    if (!s_mixerRateSet) {
        s_mixerSampleRate = CD_SAMPLE_RATE_DEFAULT;
    }
    // Asked before the device opens, so the mixer rate is in place when it does.
    alcMacOSXMixerOutputRateProc(s_mixerSampleRate);
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        kiln::log("CDSoundEngine: no OpenAL device; effects stay silent");
        return false;
    }
    // Where the implementation has no rate extension, a chosen rate goes to the context instead.
    ALCint attributes[] = {ALC_FREQUENCY, static_cast<ALCint>(s_mixerSampleRate), 0};
    // The frequency attribute is passed only when a rate was chosen explicitly.
    _context = alcCreateContext(device, rateChosen ? attributes : nullptr);
    if (!_context) {
        alcCloseDevice(device);
        kiln::log("CDSoundEngine: no OpenAL context; effects stay silent");
        return false;
    }
    alcMakeContextCurrent(_context);
    generateBuffers(0, CD_BUFFERS_START - 1);
    generateSources();
    // Clears any error left by setup, so later checks see only their own calls.
    alGetError();
    return true;
}

CDSoundEngine::~CDSoundEngine() {
    // Loads still running use the engine: they end first.
    _loadQueues.clear();
    // Held sound sources are told first, before the OpenAL sources they wrap are deleted.
    for (CDSoundSource* source : _heldSources) {
        source->_engineWillDie();
    }
    _heldSources.clear();
    if (_functioning) {
        stopAllSounds();
    }
    _sourceGroups.clear();
    if (_context) {
        ALCcontext* previous = alcGetCurrentContext();
        // Made current so the deletes below reach this context's objects.
        alcMakeContextCurrent(_context);
        for (int i = 0; i < _sourceTotal; ++i) {
            // Each source is detached from its buffer before deletion, so no buffer is still
            // attached when the buffers are deleted.
            alSourcei(_sources[i].sourceId, AL_BUFFER, 0);
            alDeleteSources(1, &_sources[i].sourceId);
            _lastErrorCode = alGetError();
        }
        for (_bufferInfo& buffer : _buffers) {
            alDeleteBuffers(1, &buffer.bufferId);
        }
        alGetError();
        ALCdevice* device = alcGetContextsDevice(_context);
        // The earlier context is restored unless it is this one, which is about to be destroyed.
        alcMakeContextCurrent(previous == _context ? nullptr : previous);
        alcDestroyContext(_context);
        alcCloseDevice(device);
        _context = nullptr;
    }
}

void CDSoundEngine::generateBuffers(int first, int last) {
    alGetError();
    for (int i = first; i <= last; ++i) {
        // A slot whose buffer id could not be generated is marked failed, so it is never valid for
        // playing until a later load succeeds.
        alGenBuffers(1, &_buffers[i].bufferId);
        _buffers[i].bufferData = nullptr;
        _buffers[i].bufferState = alGetError() == AL_NO_ERROR ? kCDBufferEmpty : kCDBufferFailed;
    }
}

void CDSoundEngine::generateSources() {
    _sourceTotal = 0;
    alGetError();
    // Sources are made until the limit or the first failure. _sourceTotal ends as the count of
    // good ones, at indices 0 to _sourceTotal-1.
    while (_sourceTotal < CD_MAX_SOURCES) {
        _sourceInfo& info = _sources[_sourceTotal];
        alGenSources(1, &info.sourceId);
        if (alGetError() != AL_NO_ERROR) {
            info.usable = false;
            break;
        }
        alSourcei(info.sourceId, AL_BUFFER, 0);
        // A source that will not take a null buffer is deleted and not counted.
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &info.sourceId);
            alGetError();
            break;
        }
        info.usable = true;
        info.attachedBufferId = 0;
        ++_sourceTotal;
    }
    // Every index past the last good source is marked unusable.
    for (int i = _sourceTotal; i < CD_MAX_SOURCES; ++i) {
        _sources[i].usable = false;
    }
}

void CDSoundEngine::testGetGain() {
    if (_sourceTotal == 0) {
        _getGainWorks = false;
        return;
    }
    ALuint source = _sources[0].sourceId;
    // Setting 0 first means reading back 0.7 can only come from the second set. _getGainWorks is
    // true only when the read matches exactly.
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcef(source, AL_GAIN, 0.7f);
    ALfloat value = 0.0f;
    alGetSourcef(source, AL_GAIN, &value);
    _getGainWorks = value == 0.7f;
}

bool CDSoundEngine::setUpSourceGroups(const int* definitions, int total) {
    // A negative total, or a missing array when groups are asked for, is refused. A total of zero
    // clears all groups.
    if (total < 0 || (total > 0 && !definitions)) {
        return false;
    }
    int sum = 0;
    for (int i = 0; i < total; ++i) {
        if (definitions[i] < 0) {
            return false;
        }
        sum += definitions[i];
    }
    // Groups may use fewer sources than exist; the rest belong to no group.
    if (sum > _sourceTotal) {
        kiln::log("CDSoundEngine: source groups need %d sources, %d exist", sum, _sourceTotal);
        return false;
    }
    std::vector<_sourceGroup> groups(static_cast<size_t>(total));
    int first = 0;
    for (int i = 0; i < total; ++i) {
        groups[i].totalSources = definitions[i];
        for (int j = 0; j < definitions[i]; ++j) {
            // Each status holds the source index shifted left once, with bit 0 as the lock bit,
            // all unlocked here. Definitions {2,3} give group 0 statuses 0 and 2 (sources 0 and
            // 1), and group 1 statuses 4, 6 and 8 (sources 2 to 4).
            groups[i].sourceStatuses.push_back((first + j) << 1);
        }
        first += definitions[i];
    }
    // The swap happens only after every check, so a refused definition leaves the old groups in
    // place.
    _sourceGroups.swap(groups);
    return true;
}

bool CDSoundEngine::defineSourceGroups(const int* sourceGroupDefinitions, int total) {
    // Stops everything first, so nothing keeps playing on sources that change groups.
    if (!_sourceGroups.empty()) {
        stopAllSounds();
    }
    return setUpSourceGroups(sourceGroupDefinitions, total);
}

bool CDSoundEngine::defineSourceGroups(const kiln::ValueVector& sourceGroupDefinitions) {
    std::vector<int> sizes;
    for (const kiln::Value& value : sourceGroupDefinitions) {
        sizes.push_back(isNumber(value) ? value.asInt() : 0);
    }
    return defineSourceGroups(sizes.data(), static_cast<int>(sizes.size()));
}

int CDSoundEngine::bufferTotal() const {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return static_cast<int>(_buffers.size());
}

unsigned int CDSoundEngine::sourceIdAtIndex(int index) const {
    // An out-of-range index gives 0.
    return index >= 0 && index < _sourceTotal ? _sources[index].sourceId : 0;
}

bool CDSoundEngine::resizeBuffers(int increment) {
    size_t first = _buffers.size();
    _buffers.resize(first + static_cast<size_t>(increment));
    // New slots get OpenAL buffers right away; errors show in their slot states, not in the return
    // value.
    generateBuffers(static_cast<int>(first), static_cast<int>(_buffers.size()) - 1);
    return true;
}

bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    // If the path cannot be resolved, the call returns before any slot is touched.
    std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    if (path.empty()) {
        return false;
    }
    CDAudioData data;
    bool decoded = CDGetOpenALAudioData(path, &data);
    // A failed decode still goes through with null data, so the slot is grown if needed and marked
    // failed.
    return loadBufferFromData(soundId, decoded ? data.bytes.data() : nullptr, data.format,
                              static_cast<int>(data.bytes.size()), data.frequency);
}

bool CDSoundEngine::loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq) {
    // The mutex is recursive, so unloadBuffer can lock it again from inside. The same lock is held
    // by loads running on a loader's thread.
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || !_functioning) {
        return false;
    }
    if (soundId >= CD_MAX_BUFFERS) {
        kiln::log("CDSoundEngine: sound id %d is beyond the limit of %d buffers", soundId, CD_MAX_BUFFERS);
        return false;
    }
    int total = static_cast<int>(_buffers.size());
    if (soundId >= total) {
        // Grows in whole increments until soundId fits. With 32 slots and an increment of 16, id
        // 40 adds (8/16+1)*16 = 16 slots, 48 in all; id 48 adds 32.
        int increment = ((soundId - total) / CD_BUFFERS_INCREMENT + 1) * CD_BUFFERS_INCREMENT;
        if (!resizeBuffers(increment)) {
            return false;
        }
    }
    _bufferInfo& slot = _buffers[soundId];
    if (!soundData || size < 0) {
        slot.bufferState = kCDBufferFailed;
        return false;
    }
    // A loaded or failed slot is unloaded first, which gives it a fresh buffer id; if that unload
    // fails, the load stops.
    if (slot.bufferState != kCDBufferEmpty && !unloadBuffer(soundId)) {
        return false;
    }
    // Clears stale errors, so only alBufferData's own result is checked.
    alGetError();
    alBufferData(slot.bufferId, format, soundData, size, freq);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        slot.bufferState = kCDBufferFailed;
        return false;
    }
    // Recorded only on success; the duration, size and frequency queries read these fields.
    slot.format = format;
    slot.sizeInBytes = size;
    slot.frequencyInHertz = freq;
    slot.bufferState = kCDBufferLoaded;
    return true;
}

void CDSoundEngine::loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest*>& loadRequests) {
    // Queues whose loads are done are let go here.
    _loadQueues.erase(std::remove_if(_loadQueues.begin(), _loadQueues.end(),
                                     [](const std::unique_ptr<platform::OperationQueue>& queue) {
                                         // A queue with operations left is kept. An empty one is
                                         // waited on before it is dropped, so nothing of it is
                                         // still running when it is destroyed.
                                         if (queue->operationCount() != 0) {
                                             return false;
                                         }
                                         queue->waitUntilAllOperationsAreFinished();
                                         return true;
                                     }),
                      _loadQueues.end());
    _asynchLoadProgress = 0.0f;
    auto* loader = new CDAsynchBufferLoader();
    loader->init(loadRequests, this);
    auto queue = std::make_unique<platform::OperationQueue>();
    queue->addOperation(loader);
    // Drops the reference that new created, once the loader is queued.
    loader->release();
    _loadQueues.push_back(std::move(queue));
}

bool CDSoundEngine::unloadBuffer(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) {
        return false;
    }
    _bufferInfo& slot = _buffers[soundId];
    // Any source holding this buffer is stopped and detached first, since OpenAL will not delete a
    // buffer still attached to a source.
    for (int i = 0; i < _sourceTotal; ++i) {
        if (_sources[i].attachedBufferId == slot.bufferId) {
            alSourceStop(_sources[i].sourceId);
            alSourcei(_sources[i].sourceId, AL_BUFFER, 0);
            _lastErrorCode = alGetError();
            if (_lastErrorCode == AL_NO_ERROR) {
                _sources[i].attachedBufferId = 0;
            }
        }
    }
    alDeleteBuffers(1, &slot.bufferId);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        slot.bufferState = kCDBufferFailed;
        return false;
    }
    // The slot gets a new, empty buffer so it can be loaded again; its buffer id may differ from
    // the old one.
    alGenBuffers(1, &slot.bufferId);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        slot.bufferState = kCDBufferFailed;
        return false;
    }
    slot.bufferState = kCDBufferEmpty;
    return true;
}

// Takes no lock itself; each caller already holds _mutexBufferLoad. Only slots in the loaded state
// count as valid.
bool CDSoundEngine::validBufferLocked(int soundId) const {
    return soundId >= 0 && soundId < static_cast<int>(_buffers.size()) &&
           _buffers[soundId].bufferState == kCDBufferLoaded;
}

bool CDSoundEngine::validateBufferId(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validBufferLocked(soundId);
}

float CDSoundEngine::bufferDurationInSeconds(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!validBufferLocked(soundId)) {
        return -1.0f;
    }
    const _bufferInfo& slot = _buffers[soundId];
    float factor = 0.0f;
    // The factor is one over the bytes per frame. For example, 88200 bytes of MONO16 at 44100 Hz
    // gives 0.5 * 88200 / 44100 = 1 second.
    switch (slot.format) {
    case AL_FORMAT_MONO8: factor = 1.0f; break;
    case AL_FORMAT_MONO16: factor = 0.5f; break;
    case AL_FORMAT_STEREO8: factor = 0.5f; break;
    case AL_FORMAT_STEREO16: factor = 0.25f; break;
    default: break;
    }
    return factor * slot.sizeInBytes / slot.frequencyInHertz;
}

int CDSoundEngine::bufferSizeInBytes(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validBufferLocked(soundId) ? _buffers[soundId].sizeInBytes : -1;
}

int CDSoundEngine::bufferFrequencyInHertz(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validBufferLocked(soundId) ? _buffers[soundId].frequencyInHertz : -1;
}

float CDSoundEngine::masterGain() const {
    // While muted the listener sits at 0, so the saved gain is reported instead; without OpenAL
    // there is no listener to ask.
    if (_mute || !_functioning) {
        return _preMuteGain;
    }
    ALfloat gain = 1.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void CDSoundEngine::setMasterGain(float gain) {
    if (_mute || !_functioning) {
        // Stored, so unmuting applies it later.
        _preMuteGain = gain;
    } else {
        alListenerf(AL_GAIN, gain);
        alGetError();
    }
}

void CDSoundEngine::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    if (mute) {
        // Saved before zeroing; otherwise the muted value 0 would be restored on unmute.
        _preMuteGain = masterGain();
        _mute = true;
        if (_functioning) {
            alListenerf(AL_GAIN, 0.0f);
            alGetError();
        }
    } else {
        // Cleared first, so setMasterGain writes to the listener instead of just storing the value
        // again.
        _mute = false;
        setMasterGain(_preMuteGain);
    }
}

void CDSoundEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    if (!enabled) {
        // playSound refuses while disabled, so the stopped sounds stay stopped.
        stopAllSounds();
    }
}

bool CDSoundEngine::isSourcePlaying(unsigned int sourceId) const {
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

int CDSoundEngine::getSourceIndexForSourceGroup(int sourceGroupId) {
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) {
        return static_cast<int>(kCDPlayNoSource);
    }
    _sourceGroup& group = _sourceGroups[sourceGroupId];
    if (group.totalSources <= 0) {
        return static_cast<int>(kCDPlayNoSource);
    }
    // The search starts where the last pick left off, which gives round robin within the group.
    group.currentIndex = group.startIndex;
    int candidate = -1;
    for (;;) {
        int status = group.sourceStatuses[group.currentIndex];
        // Bit 0 set means a held sound source owns the source, so that entry is skipped.
        if ((status & 1) == 0) {
            candidate = status >> 1;
            // A non-interruptible group passes over playing sources. Otherwise the first unlocked
            // source is taken even if it is playing, and the caller stops it.
            if (!group.nonInterruptible || !isSourcePlaying(_sources[candidate].sourceId)) {
                group.startIndex = group.currentIndex + 1;
                break;
            }
            candidate = -1;
        }
        // Wraps around; a full lap with nothing usable ends with candidate -1. With 3 free sources
        // and start 2, status 2 is picked and start becomes 3, wrapped to 0 below, so the next
        // call picks 0.
        group.currentIndex = (group.currentIndex + 1) % group.totalSources;
        if (group.currentIndex == group.startIndex) {
            break;
        }
    }
    if (group.startIndex >= group.totalSources) {
        group.startIndex = 0;
    }
    return candidate >= 0 ? candidate : static_cast<int>(kCDPlayNoSource);
}

unsigned int CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    bool groupValid = sourceGroupId >= 0 && sourceGroupId < sourceGroupTotal();
    // An out-of-range group id is not refused here; the source search turns it into
    // kCDPlayNoSource.
    if (!_enabled || !_functioning || !validBufferLocked(soundId) ||
        (groupValid && !_sourceGroups[sourceGroupId].enabled)) {
        return kCDPlayRefused;
    }
    int index = getSourceIndexForSourceGroup(sourceGroupId);
    if (index == static_cast<int>(kCDPlayNoSource)) {
        return kCDPlayNoSource;
    }
    ALuint source = _sources[index].sourceId;
    ALuint buffer = _buffers[soundId].bufferId;
    alGetError();
    if (isSourcePlaying(source)) {
        alSourceStop(source);
    }
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(source, AL_PITCH, pitch);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, gain);
    alSource3f(source, AL_POSITION, pan, 0.0f, 0.0f);
    // Setup errors are discarded, so _lastErrorCode reflects alSourcePlay alone.
    alGetError();
    alSourcePlay(source);
    _lastErrorCode = alGetError();
    if (_lastErrorCode == AL_NO_ERROR) {
        // Recorded so unloadBuffer can find and detach this source later.
        _sources[index].attachedBufferId = buffer;
        return source;
    }
    // A failed play with no current context is reported to observers as a lost context.
    if (!alcGetCurrentContext()) {
        platform::NotificationCenter::defaultCenter()->postNotification(kCDN_BadAlContext);
    }
    return kCDPlayNoSource;
}

namespace {
// Only the engine's own sources answer to a sound id.
template <class Fn>
void forEngineSource(bool functioning, const _sourceInfo* sources, int total, unsigned int sourceId, Fn fn) {
    if (!functioning) {
        return;
    }
    // Ids that are not among the engine's own sources are ignored.
    for (int i = 0; i < total; ++i) {
        if (sources[i].sourceId == sourceId) {
            fn(sourceId);
            // Clears the error from the call, so it does not leak into later checks.
            alGetError();
            return;
        }
    }
}
} // namespace

void CDSoundEngine::stopSound(unsigned int sourceId) {
    forEngineSource(_functioning, _sources, _sourceTotal, sourceId, [](ALuint s) { alSourceStop(s); });
}

void CDSoundEngine::pauseSound(unsigned int sourceId) {
    forEngineSource(_functioning, _sources, _sourceTotal, sourceId, [](ALuint s) { alSourcePause(s); });
}

void CDSoundEngine::resumeSound(unsigned int sourceId) {
    forEngineSource(_functioning, _sources, _sourceTotal, sourceId, [](ALuint s) {
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        // Only paused sources resume; stopped or finished ones stay quiet.
        if (state == AL_PAUSED) {
            alSourcePlay(s);
        }
    });
}

void CDSoundEngine::stopAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) {
        stopSound(_sources[i].sourceId);
    }
}

void CDSoundEngine::pauseAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) {
        pauseSound(_sources[i].sourceId);
    }
}

void CDSoundEngine::resumeAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) {
        resumeSound(_sources[i].sourceId);
    }
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId) {
    if (!_functioning || sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) {
        return;
    }
    // Every source of the group is stopped, including ones held by sound sources.
    for (int status : _sourceGroups[sourceGroupId].sourceStatuses) {
        alSourceStop(_sources[status >> 1].sourceId);
    }
    alGetError();
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible) {
    if (sourceGroupId >= 0 && sourceGroupId < sourceGroupTotal()) {
        _sourceGroups[sourceGroupId].nonInterruptible = isNonInterruptible;
    }
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) {
        return;
    }
    _sourceGroups[sourceGroupId].enabled = enabled;
    // Disabling also stops the group; playSound then refuses it until it is enabled again.
    if (!enabled) {
        stopSourceGroup(sourceGroupId);
    }
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) const {
    return sourceGroupId >= 0 && sourceGroupId < sourceGroupTotal() && _sourceGroups[sourceGroupId].enabled;
}

CDSoundSource* CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    if (!_functioning) {
        return nullptr;
    }
    // The lock is taken only after the _functioning check.
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    int index = getSourceIndexForSourceGroup(sourceGroupId);
    if (index == static_cast<int>(kCDPlayNoSource)) {
        return nullptr;
    }
    auto* source = new CDSoundSource();
    source->init(_sources[index].sourceId, index, this);
    // Listed so the destructor can tell it, and locked so no group pick hands out the same source
    // while it is held.
    _heldSources.push_back(source);
    _lockSource(index, true);
    // If the buffer cannot be attached, the new sound source is released and null returned.
    if (!_soundSourceAttachToBuffer(source, soundId)) {
        source->release();
        return nullptr;
    }
    // Resets settings left on this OpenAL source by earlier plays.
    source->setPitch(1.0f);
    source->setPan(0.0f);
    source->setGain(1.0f);
    source->setLooping(false);
    source->autorelease();
    return source;
}

bool CDSoundEngine::_soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!validBufferLocked(soundId)) {
        return false;
    }
    int index = soundSource->sourceIndex();
    ALuint source = _sources[index].sourceId;
    // Stopped before the buffer changes, since OpenAL refuses a new buffer on a playing source.
    if (isSourcePlaying(source)) {
        alSourceStop(source);
    }
    alGetError();
    alSourcei(source, AL_BUFFER, static_cast<ALint>(_buffers[soundId].bufferId));
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        return false;
    }
    _sources[index].attachedBufferId = _buffers[soundId].bufferId;
    // The sound id is recorded only after OpenAL has accepted the buffer.
    soundSource->_setSoundIdValue(soundId);
    return true;
}

void CDSoundEngine::_soundSourcePreRelease(CDSoundSource* soundSource) {
    // Removed from the held list before unlocking, so the destructor no longer reaches it.
    _heldSources.erase(std::remove(_heldSources.begin(), _heldSources.end(), soundSource), _heldSources.end());
    _lockSource(soundSource->sourceIndex(), false);
}

void CDSoundEngine::_lockSource(int sourceIndex, bool lock) {
    for (_sourceGroup& group : _sourceGroups) {
        for (int& status : group.sourceStatuses) {
            // setUpSourceGroups gives each group its own range of sources, so the first match is
            // the only one; a source in no group changes nothing.
            if ((status >> 1) == sourceIndex) {
                status = lock ? (status | 1) : (status & ~1);
                return;
            }
        }
    }
}

} // namespace KilnAudio
