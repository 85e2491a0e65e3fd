#pragma once

#include <functional>
#include <list>
#include <string>
#include <unordered_map>

namespace kiln::experimental {

class AudioEngineImpl;

// Limits that plays under one name share: at most `maxInstances` at once
// (0: no limit) and at least `minDelay` seconds between two plays.
class AudioProfile {
public:
    std::string name;
    unsigned int maxInstances = 0;
    double minDelay = 0.0;
};

// The id-based audio interface: every play answers an id through which the
// caller controls that one instance. Enforces the engine-wide instance limit
// and the profiles' limits; the playing itself is done by an implementation
// created on first use. Static only; main thread.
class AudioEngine {
public:
    enum class AudioState {
        ERROR = -1,
        INITIALIZING = 0,
        PLAYING = 1,
        PAUSED = 2,
    };

    static const int INVAILD_AUDIO_ID;
    static const float TIME_UNKNOWN;

    static bool lazyInit();
    // Stops and forgets every instance and destroys the implementation and
    // the default profile; ids start from 0 again afterwards.
    static void end();

    static AudioProfile* getDefaultProfile();
    static AudioProfile* getProfile(int audioID);
    static AudioProfile* getProfile(const std::string& profileName);

    // The new instance's id, or INVAILD_AUDIO_ID when refused.
    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f,
                      const AudioProfile* profile = nullptr);

    static void setLoop(int audioID, bool loop);
    static bool isLoop(int audioID);
    // Clamped to 0..1.
    static void setVolume(int audioID, float volume);
    static float getVolume(int audioID);
    static void pause(int audioID);
    static void pauseAll();
    static void resume(int audioID);
    static void resumeAll();
    static void stop(int audioID);
    static void stopAll();
    static bool setCurrentTime(int audioID, float time);
    static float getCurrentTime(int audioID);
    static float getDuration(int audioID);
    static AudioState getState(int audioID);
    // Called on the main thread with (id, file path) when the instance ends
    // by itself or its file could not be prepared; not when it is stopped.
    static void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);

    static int getMaxAudioInstance();
    // Accepted for 1 to 32.
    static bool setMaxAudioInstance(int maxInstances);

    static void uncache(const std::string& filePath);
    static void uncacheAll();

    // Tests: the wall clock the minimum delays are measured with (seconds);
    // null restores the real one.
    static void setClockForTesting(double (*clock)());

protected:
    struct ProfileHelper {
        AudioProfile profile;
        std::list<int> audioIDs;
        double lastPlayTime = 0.0;
    };

    struct AudioInfo {
        const std::string* filePath = nullptr;
        ProfileHelper* profileHelper = nullptr;
        float volume = 1.0f;
        bool loop = false;
        float duration = TIME_UNKNOWN;
        AudioState state = AudioState::INITIALIZING;
        bool reserved = false;  // set at play, read by nothing
    };

    static void remove(int audioID);

    static std::unordered_map<int, AudioInfo> _audioIDInfoMap;
    static std::unordered_map<std::string, std::list<int>> _audioPathIDMap;
    static std::unordered_map<std::string, ProfileHelper> _audioPathProfileHelperMap;
    static unsigned int _maxInstances;
    static ProfileHelper* _defaultProfileHelper;
    static AudioEngineImpl* _audioEngineImpl;

    friend class AudioEngineImpl;
};

} // namespace kiln::experimental
