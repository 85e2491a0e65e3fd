#pragma once

#include "ui/Layout.h"

namespace kiln::ui {

// Layouts preset to one arrangement. They keep the layout's cloning and
// description: a clone of a box is a plain layout of the same type.
class HBox : public Layout {
public:
    static HBox* create();
    static HBox* create(const Size& size);
    bool init() override;
    virtual bool initWithSize(const Size& size);

protected:
    HBox() = default;
};

class VBox : public Layout {
public:
    static VBox* create();
    static VBox* create(const Size& size);
    bool init() override;
    virtual bool initWithSize(const Size& size);

protected:
    VBox() = default;
};

class RelativeBox : public Layout {
public:
    static RelativeBox* create();
    static RelativeBox* create(const Size& size);
    bool init() override;
    virtual bool initWithSize(const Size& size);

protected:
    RelativeBox() = default;
};

} // namespace kiln::ui
