#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../scene/SpecialNodeFixture.h"
#include "director/GLView.h"
#include "director/GLViewImpl.h"
#include "menus/MenuItem.h"

namespace kiln::test {

// A menu item that logs what the menu tells it ("a+" selected, "a-"
// unselected, "a!" activated) into a shared journal.
class RecordingItem : public MenuItem {
public:
    static RecordingItem* create(std::vector<std::string>* journal, const std::string& name, Size size) {
        auto* item = new RecordingItem();
        item->initWithCallback([journal, name](Ref*) { journal->push_back(name + " callback"); });
        item->_journal = journal;
        item->_itemName = name;
        item->setContentSize(size);
        item->autorelease();
        return item;
    }

    void selected() override {
        _journal->push_back(_itemName + "+");
        MenuItem::selected();
    }
    void unselected() override {
        _journal->push_back(_itemName + "-");
        MenuItem::unselected();
    }
    void activate() override {
        _journal->push_back(_itemName + "!");
        MenuItem::activate();
    }

private:
    std::vector<std::string>* _journal = nullptr;
    std::string _itemName;
};

// Touches are injected through the GL view, in GL coordinates (origin
// bottom-left of the 960 x 640 window).
class MenuFixture : public SpecialNodeFixture {
public:
    using Phase = void (GLView::*)(int, intptr_t[], float[], float[]);

    void touch(Phase phase, intptr_t id, float x, float y) {
        float xs[] = {x};
        float ys[] = {640 - y};
        intptr_t ids[] = {id};
        (env.glView()->*phase)(1, ids, xs, ys);
    }
    void tap(float x, float y, intptr_t id = 1) {
        touch(&GLView::handleTouchesBegin, id, x, y);
        touch(&GLView::handleTouchesEnd, id, x, y);
    }

    std::vector<std::string> journal;
};

}  // namespace kiln::test
