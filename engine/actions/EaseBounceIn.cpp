#include "actions/EaseBounceIn.h"

#include <new>

#include "actions/EaseBounceOut.h"
#include "actions/TweenFunction.h"

namespace kiln {

EaseBounceIn* EaseBounceIn::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseBounceIn();
    if (ease && ease->initWithAction(action)) {
        ease->autorelease();
        return ease;
    }
    delete ease;
    return nullptr;
}

void EaseBounceIn::update(float t) { _inner->update(tweenfunc::bounceEaseIn(t)); }

EaseBounceIn* EaseBounceIn::clone() const { return create(_inner->clone()); }

ActionEase* EaseBounceIn::reverse() const { return EaseBounceOut::create(_inner->reverse()); }

}  // namespace kiln
