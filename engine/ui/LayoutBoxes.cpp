/*
 * Factories and initialisers for the three preset boxes. Each create builds its box with nothrow
 * new and passes an init lambda to createAutoreleased. init runs Layout::init and then fixes the
 * layout type, and initWithSize runs init before applying the content size. The three classes
 * follow the same shape and differ only in the type they set.
 */
#include "ui/LayoutBoxes.h"
#include "core/CreateAutoreleased.h"


#include <new>

namespace kiln::ui {

HBox* HBox::create() {
    return createAutoreleased(new (std::nothrow) HBox(), [&](HBox* box) { return box->init(); });
}

HBox* HBox::create(const Size& size) {
    return createAutoreleased(new (std::nothrow) HBox(), [&](HBox* box) { return box->initWithSize(size); });
}

bool HBox::init() {
    if (!Layout::init()) {
        return false;
    }
    setLayoutType(Type::HORIZONTAL);
    return true;
}

bool HBox::initWithSize(const Size& size) {
    // Goes through the virtual init, so any subclass override of init also runs before the size is
    // applied.
    if (!init()) {
        return false;
    }
    setContentSize(size);
    return true;
}

VBox* VBox::create() {
    return createAutoreleased(new (std::nothrow) VBox(), [&](VBox* box) { return box->init(); });
}

VBox* VBox::create(const Size& size) {
    return createAutoreleased(new (std::nothrow) VBox(), [&](VBox* box) { return box->initWithSize(size); });
}

bool VBox::init() {
    if (!Layout::init()) {
        return false;
    }
    // Set only after the base initialisation succeeded; a failed Layout::init returns before the
    // type is touched.
    setLayoutType(Type::VERTICAL);
    return true;
}

bool VBox::initWithSize(const Size& size) {
    if (!init()) {
        return false;
    }
    setContentSize(size);
    return true;
}

RelativeBox* RelativeBox::create() {
    return createAutoreleased(new (std::nothrow) RelativeBox(), [&](RelativeBox* box) { return box->init(); });
}


RelativeBox* RelativeBox::create(const Size& size) {
    return createAutoreleased(new (std::nothrow) RelativeBox(), [&](RelativeBox* box) {
        return box->initWithSize(size);
    });
}

bool RelativeBox::init() {
    if (!Layout::init()) {
        return false;
    }
    setLayoutType(Type::RELATIVE);
    return true;
}

bool RelativeBox::initWithSize(const Size& size) {
    if (!init()) {
        return false;
    }
    setContentSize(size);
    return true;
}

} // namespace kiln::ui
