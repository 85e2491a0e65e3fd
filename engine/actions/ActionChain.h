#pragma once

#include <cstdarg>

#include "actions/ExtraAction.h"
#include "core/Vector.h"

namespace kiln {

class FiniteTimeAction;

// Sequences and spawns of more than two actions are nested pairs built from the
// left; a single action is paired with an action that does nothing.
// `Pair` provides `static Pair* createWithTwoActions(FiniteTimeAction*, FiniteTimeAction*)`.
template <class Pair>
Pair* chainVariableList(FiniteTimeAction* action1, va_list args) {
    if (!action1) {
        return nullptr;
    }
    FiniteTimeAction* previous = action1;
    FiniteTimeAction* next = va_arg(args, FiniteTimeAction*);
    if (!next) {
        return Pair::createWithTwoActions(action1, ExtraAction::create());
    }
    while (next) {
        previous = Pair::createWithTwoActions(previous, next);
        if (!previous) {
            return nullptr;
        }
        next = va_arg(args, FiniteTimeAction*);
    }
    return static_cast<Pair*>(previous);
}

template <class Pair>
Pair* chainVector(const Vector<FiniteTimeAction*>& actions) {
    if (actions.empty()) {
        return nullptr;
    }
    if (actions.size() == 1) {
        return Pair::createWithTwoActions(actions.at(0), ExtraAction::create());
    }
    FiniteTimeAction* previous = actions.at(0);
    for (ssize_t i = 1; i < actions.size(); ++i) {
        previous = Pair::createWithTwoActions(previous, actions.at(i));
        if (!previous) {
            return nullptr;
        }
    }
    return static_cast<Pair*>(previous);
}

} // namespace kiln
