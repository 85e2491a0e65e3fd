#pragma once

#include <string>

#include <rapidjson/document.h>

#include "core/Ref.h"
#include "core/Vector.h"

namespace kiln {
class CallFunc;
class Scheduler;
} // namespace kiln

namespace kilnstudio {

class ActionNode;
class CsbLoader;
struct stExpCsbNode;

// One named UI action: its tracks played together, and a per-frame check for
// their common end, which calls back and loops.
class ActionObject : public kiln::Ref {
public:
    ActionObject();
    ~ActionObject() override;

    void setName(const char* name) { _name = name ? name : ""; }
    const char* getName() const { return _name.c_str(); }
    void setLoop(bool loop) { _loop = loop; }
    bool getLoop() const { return _loop; }
    // Stores the unit time and rebuilds every track with it.
    void setUnitTime(float time);
    float getUnitTime() const { return _unitTime; }
    void setCurrentTime(float time) { _currentTime = time; }
    float getCurrentTime() const { return _currentTime; }
    float getTotalTime() const { return _totalTime; }
    bool isPlaying() const { return _playing; }
    const kiln::Vector<ActionNode*>& getActionNodes() const { return _actionNodes; }

    void initWithDictionary(const rapidjson::Value& options, kiln::Ref* root);
    void initWithBinary(CsbLoader* loader, stExpCsbNode* node, kiln::Ref* root);

    void addActionNode(ActionNode* node);
    void removeActionNode(ActionNode* node);

    void play();
    // Plays and keeps `func` (may be null) as the callback of every end.
    void play(kiln::CallFunc* func);
    void pause();
    void stop();
    void updateToFrameByTime(float time);
    // The per-frame end check.
    void simulationActionUpdate(float dt);

private:
    void computeTotalTime();

    kiln::Vector<ActionNode*> _actionNodes;
    std::string _name;
    bool _loop = false;
    bool _playing = false;
    float _unitTime = 0.1f;
    float _currentTime = 0;
    kiln::Scheduler* _scheduler = nullptr;
    kiln::CallFunc* _callback = nullptr;
    float _totalTime = 0;
};

} // namespace kilnstudio
