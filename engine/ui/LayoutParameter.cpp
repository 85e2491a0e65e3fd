/*
 * Creates layout parameters and copies them. clone pairs a virtual fresh-instance step with a
 * virtual property copy, so each subclass copies its own fields on top of the base margin.
 */
#include "ui/LayoutParameter.h"

#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln::ui {

const Margin Margin::ZERO = Margin(0, 0, 0, 0);

namespace {

// Parameters have nothing to initialise.
template <class T>
T* createParameter() {
    return createAutoreleased(new (std::nothrow) T(), [](T*) { return true; });
}

} // namespace

LayoutParameter* LayoutParameter::create() { return createParameter<LayoutParameter>(); }

// Returns null when no new instance could be made; otherwise the copy's type comes from
// createCloneInstance and its fields from copyProperties.
LayoutParameter* LayoutParameter::clone() {
    LayoutParameter* copy = createCloneInstance();
    if (copy) {
        copy->copyProperties(this);
    }
    return copy;
}

LayoutParameter* LayoutParameter::createCloneInstance() { return create(); }

void LayoutParameter::copyProperties(LayoutParameter* model) {
    if (model) {
        _margin = model->_margin;
    }
}

LinearLayoutParameter* LinearLayoutParameter::create() { return createParameter<LinearLayoutParameter>(); }

LayoutParameter* LinearLayoutParameter::createCloneInstance() { return create(); }

void LinearLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // A model of another parameter type gives only its margin.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) {
        setGravity(linear->_linearGravity);
    }
}

RelativeLayoutParameter* RelativeLayoutParameter::create() { return createParameter<RelativeLayoutParameter>(); }

LayoutParameter* RelativeLayoutParameter::createCloneInstance() { return create(); }

void RelativeLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // The placed flag is not copied, so a clone starts unplaced.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        setAlign(relative->_relativeAlign);
        setRelativeName(relative->_relativeLayoutName);
        setRelativeToWidgetName(relative->_relativeWidgetName);
    }
}

} // namespace kiln::ui
