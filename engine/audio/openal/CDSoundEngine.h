#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/CDAudioInterrupt.h"
#include "core/Ref.h"
#include "core/Value.h"

#include <AL/alc.h>

namespace KilnAudio {

namespace platform {
class OperationQueue;
}

class CDBufferLoadRequest;
class CDSoundSource;

// Play results besides a source name.
constexpr unsigned int kCDPlayRefused = 0xFEEDBAB;
constexpr unsigned int kCDPlayNoSource = 0xFEEDFAC;

constexpr int kCDBufferEmpty = 0;
constexpr int kCDBufferLoaded = 1;
constexpr int kCDBufferFailed = 2;

constexpr int CD_MAX_SOURCES = 32;
constexpr int CD_BUFFERS_START = 64;
constexpr int CD_BUFFERS_INCREMENT = 16;
// Sound ids are bounded so that no caller can grow the buffer table at will.
constexpr int CD_MAX_BUFFERS = 4096;
constexpr float CD_SAMPLE_RATE_DEFAULT = 44100.0f;

extern const char* const kCDN_BadAlContext;
extern const char* const kCDN_AsynchLoadComplete;

struct _bufferInfo {
    unsigned int bufferId = 0;
    int bufferState = kCDBufferEmpty;
    void* bufferData = nullptr;
    int format = 0;
    int sizeInBytes = 0;
    int frequencyInHertz = 0;
};

struct _sourceInfo {
    bool usable = false;
    unsigned int sourceId = 0;
    unsigned int attachedBufferId = 0;
};

struct _sourceGroup {
    int startIndex = 0;
    int currentIndex = 0;
    int totalSources = 0;
    bool enabled = true;  // plays go through; false silences the group
    bool nonInterruptible = false;
    std::vector<int> sourceStatuses;  // source index << 1, bit 0 = held by a sound source
};

// Short sounds through OpenAL: owns the device and context, a table of
// decoded buffers addressed by sound id and up to 32 sources divided into
// source groups; a play takes the next free source of its group in turn.
// Buffers may be loaded from any thread; everything else is main-thread.
class CDSoundEngine : public kiln::Ref, public CDAudioInterruptProtocol {
public:
    // Takes effect for engines created afterwards.
    static void setMixerSampleRate(float sampleRate);

    // Opens the default device; an engine without one is created all the
    // same and refuses every play (`functioning` false).
    static CDSoundEngine* create();
    CDSoundEngine();
    ~CDSoundEngine() override;
    bool init();

    // Stops every sound, then sources are grouped in order by the sizes given;
    // refused (false) when they add up to more sources than exist.
    bool defineSourceGroups(const int* sourceGroupDefinitions, int total);
    // Elements that are not numbers count as 0.
    bool defineSourceGroups(const kiln::ValueVector& sourceGroupDefinitions);

    bool loadBuffer(int soundId, const std::string& filePath);
    bool loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq);
    // Loads on a queue of the engine's; posts "kCDN_AsynchLoadComplete" from
    // that thread when done. The engine waits for its loads when destroyed.
    void loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest*>& loadRequests);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId);
    float bufferDurationInSeconds(int soundId);
    int bufferSizeInBytes(int soundId);
    int bufferFrequencyInHertz(int soundId);

    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    unsigned int playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    void stopSound(unsigned int sourceId);
    void pauseSound(unsigned int sourceId);
    void resumeSound(unsigned int sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    // False silences the group (plays refused) and stops it; true lets it play.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    // False for an id that names no group.
    bool sourceGroupEnabled(int sourceGroupId) const;

    // A source of the group held for the caller (autoreleased), or null.
    CDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);

    int sourceGroupTotal() const { return static_cast<int>(_sourceGroups.size()); }
    ALCcontext* openALContext() const { return _context; }
    int lastErrorCode() const { return _lastErrorCode; }
    bool functioning() const { return _functioning; }
    float asynchLoadProgress() const { return _asynchLoadProgress.load(); }
    void setAsynchLoadProgress(float progress) { _asynchLoadProgress.store(progress); }
    bool getGainWorks() const { return _getGainWorks; }
    int sourceTotal() const { return _sourceTotal; }
    int bufferTotal() const;
    // The source's OpenAL name, 0 for an index without a usable source.
    unsigned int sourceIdAtIndex(int index) const;

    // --- used by CDSoundSource ---
    bool _soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId);
    void _soundSourcePreRelease(CDSoundSource* soundSource);
    void _lockSource(int sourceIndex, bool lock);

private:
    bool initOpenAL();
    void generateBuffers(int first, int last);
    void generateSources();
    void testGetGain();
    bool setUpSourceGroups(const int* definitions, int total);
    bool resizeBuffers(int increment);
    int getSourceIndexForSourceGroup(int sourceGroupId);
    bool validBufferLocked(int soundId) const;
    bool isSourcePlaying(unsigned int sourceId) const;

    std::vector<_bufferInfo> _buffers;
    _sourceInfo _sources[CD_MAX_SOURCES];
    std::vector<_sourceGroup> _sourceGroups;
    ALCcontext* _context = nullptr;
    float _preMuteGain = 1.0f;
    mutable std::recursive_mutex _mutexBufferLoad;  // guards `_buffers`, from any thread
    bool _mute = false;
    bool _enabled = true;
    int _lastErrorCode = 0;
    bool _functioning = false;
    std::atomic<float> _asynchLoadProgress{0.0f};
    bool _getGainWorks = false;
    int _sourceTotal = 0;
    std::vector<CDSoundSource*> _heldSources;
    std::vector<std::unique_ptr<platform::OperationQueue>> _loadQueues;
};

} // namespace KilnAudio
