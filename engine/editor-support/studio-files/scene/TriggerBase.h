#pragma once

#include <rapidjson/document.h>

#include "core/Ref.h"

namespace kilnstudio {

class CsbLoader;
struct stExpCsbNode;

// What a trigger's condition classes implement; concrete ones are registered
// with the object factory under the class names the scene data uses.
class BaseTriggerCondition : public kiln::Ref {
public:
    ~BaseTriggerCondition() override;

    virtual bool init();
    // Does the condition hold now.
    virtual bool detect();
    // Reads the entry (its "dataitems").
    virtual void serialize(const rapidjson::Value& entry);
    // `count` is the length of `entryChildren`.
    virtual void serialize(CsbLoader* loader, stExpCsbNode* entryChildren, int count);
    virtual void removeAll();

protected:
    BaseTriggerCondition();
};

// What a trigger's action classes implement.
class BaseTriggerAction : public kiln::Ref {
public:
    ~BaseTriggerAction() override;

    virtual bool init();
    virtual void done();
    virtual void serialize(const rapidjson::Value& entry);
    virtual void serialize(CsbLoader* loader, stExpCsbNode* entryChildren, int count);
    virtual void removeAll();

protected:
    BaseTriggerAction();
};

} // namespace kilnstudio
