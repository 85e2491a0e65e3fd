/*
 * Gives the trigger base classes do-nothing defaults: init and detect report true, and the other
 * methods ignore their input, so a subclass overrides only what it uses.
 */
#include "editor-support/studio-files/scene/TriggerBase.h"

namespace kilnstudio {

BaseTriggerCondition::BaseTriggerCondition() = default;
BaseTriggerCondition::~BaseTriggerCondition() = default;
bool BaseTriggerCondition::init() { return true; }
// A condition that does not override this always holds, so it never blocks its trigger.
bool BaseTriggerCondition::detect() { return true; }
void BaseTriggerCondition::serialize(const rapidjson::Value&) {}
void BaseTriggerCondition::serialize(CsbLoader*, stExpCsbNode*, int) {}
void BaseTriggerCondition::removeAll() {}

BaseTriggerAction::BaseTriggerAction() = default;
BaseTriggerAction::~BaseTriggerAction() = default;
bool BaseTriggerAction::init() { return true; }
void BaseTriggerAction::done() {}
void BaseTriggerAction::serialize(const rapidjson::Value&) {}
void BaseTriggerAction::serialize(CsbLoader*, stExpCsbNode*, int) {}
void BaseTriggerAction::removeAll() {}

} // namespace kilnstudio
