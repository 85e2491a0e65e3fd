#pragma once

namespace kiln {

class Ref;

// Holds an object that is sending an event to its handlers for as long as the
// guard lives. A handler may drop every other reference to the sender (remove
// it or its parent, replace the scene); the sender's method, and the methods
// that called it, still run on the object after the guard has gone. So when
// the guard holds the last reference, the object is not deleted as the guard
// goes but waits, like one a script frees, for the frame's end
// (ScriptCallScope::drain), when none of its methods can be running.
class SenderGuard {
public:
    explicit SenderGuard(Ref* sender);
    ~SenderGuard();
    SenderGuard(const SenderGuard&) = delete;
    SenderGuard& operator=(const SenderGuard&) = delete;

private:
    Ref* _sender;
};

} // namespace kiln
