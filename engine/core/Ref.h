#pragma once

#include <cstdint>

namespace kiln {

// Base of every engine object shared by pointer: an intrusive count that
// starts at 1, plus the ids the script host uses to map handles to objects.
class Ref {
public:
    // Inline: every retain and most releases only count.
    void retain() { ++_referenceCount; }
    void release() {
        if (--_referenceCount == 0) {
            freeUnreferenced();
        }
    }
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }
    // True once the object's deletion has begun: what its destructors call
    // (a script handler among them) must not link it anywhere again.
    bool isDying() const { return _dying; }

    virtual ~Ref();

protected:
    Ref();

    // Whether a free that comes while a script call runs waits for
    // ScriptCallScope::drain. Anything that can send an event, or that a
    // native method may still be using under the script call, waits. Plain
    // data whose methods never call a script (decoded pixels, a texture)
    // overrides this to go at once, so that a loader's memory does not pile
    // up until the frame's end.
    virtual bool freeMayWait() const { return true; }

private:
    // Deletes the object, unless a script call is running on this thread and
    // the object's free may wait: then it waits for ScriptCallScope::drain
    // (see there why).
    void freeUnreferenced();
    // Marks the object dying, makes scripts' handles to it dead, deletes it.
    void destroy();
    friend class ScriptCallScope;

public:
    unsigned int _referenceCount;
    // Unique, process-wide serial number; the first object gets 1.
    unsigned int _ID;
    // 0 until the object is first handed to scripts.
    int _luaID;
    // Null until an engine of the second kind (kScriptTypeJavascript) binds
    // the object to a script object of its own. An object with neither is
    // unknown to every engine, and its destructor does not ask for one.
    void* _scriptObject;
    // Set while the object waits in ScriptCallScope's list of deferred frees.
    bool _freeDeferred;
    bool _dying;
};

// Interface of objects that copy themselves.
class Clonable {
public:
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

// The process-wide object-id counter (incremented atomically).
unsigned int refObjectCount();

// Convenience helpers used throughout the engine.
#define KILN_SAFE_RELEASE(p) do { if (p) { (p)->release(); } } while (0)
#define KILN_SAFE_RELEASE_NULL(p) do { if (p) { (p)->release(); (p) = nullptr; } } while (0)
#define KILN_SAFE_RETAIN(p) do { if (p) { (p)->retain(); } } while (0)

// Points `slot` at `value`, retaining the new object before releasing the old
// (so that assigning an object to the slot that holds it is safe).
template <typename T>
void assignRetained(T*& slot, T* value) {
    if (slot != value) {
        KILN_SAFE_RETAIN(value);
        KILN_SAFE_RELEASE(slot);
        slot = value;
    }
}

} // namespace kiln
