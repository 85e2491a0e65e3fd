#include "ui/LayoutBoxes.h"

#include <new>

namespace kiln::ui {

HBox* HBox::create() {
    HBox* box = new (std::nothrow) HBox();
    if (box && box->init()) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

HBox* HBox::create(const Size& size) {
    HBox* box = new (std::nothrow) HBox();
    if (box && box->initWithSize(size)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

bool HBox::init() {
    if (!Layout::init()) {
        return false;
    }
    setLayoutType(Type::HORIZONTAL);
    return true;
}

bool HBox::initWithSize(const Size& size) {
    if (!init()) {
        return false;
    }
    setContentSize(size);
    return true;
}

VBox* VBox::create() {
    VBox* box = new (std::nothrow) VBox();
    if (box && box->init()) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

VBox* VBox::create(const Size& size) {
    VBox* box = new (std::nothrow) VBox();
    if (box && box->initWithSize(size)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

bool VBox::init() {
    if (!Layout::init()) {
        return false;
    }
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
    RelativeBox* box = new (std::nothrow) RelativeBox();
    if (box && box->init()) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}


RelativeBox* RelativeBox::create(const Size& size) {
    RelativeBox* box = new (std::nothrow) RelativeBox();
    if (box && box->initWithSize(size)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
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
