#pragma once

#include "core/Ref.h"

namespace kiln {

// A script function registered under a handler id, with a process-wide unique
// entry id. Destroying the entry releases the script function.
class ScriptHandlerEntry : public Ref {
public:
    static ScriptHandlerEntry* create(int handler);
    ~ScriptHandlerEntry() override;

    int getHandler() const { return _handler; }
    int getEntryId() const { return _entryId; }

protected:
    explicit ScriptHandlerEntry(int handler);

    int _handler;
    int _entryId;
};

}  // namespace kiln
