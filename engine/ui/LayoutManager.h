#pragma once

#include "core/Ref.h"
#include "core/Vector.h"

namespace kiln::ui {

class LayoutProtocol;
class RelativeLayoutParameter;
class Widget;

// Places the children of a layout for one arrangement pass.
class LayoutManager : public Ref {
public:
    ~LayoutManager() override = default;
    virtual void doLayout(LayoutProtocol* layout) = 0;
};

// A vertical stack from the top, or rows of lanes when the layout's column
// count is 2 or more.
class LinearVerticalLayoutManager : public LayoutManager {
public:
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

// A horizontal row from the left, or columns of lanes.
class LinearHorizontalLayoutManager : public LayoutManager {
public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

// Places widgets against the parent's edges or against other, named widgets;
// a widget waits until the widget it names has been placed.
class RelativeLayoutManager : public LayoutManager {
public:
    static RelativeLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

protected:
    Vector<Widget*> getAllWidgets(LayoutProtocol* layout);
    Widget* getRelativeWidget(Widget* widget);
    bool caculateFinalPositionWithRelativeWidget(LayoutProtocol* layout);
    void caculateFinalPositionWithRelativeAlign();

    int64_t _unlayoutChildCount = 0;
    Vector<Widget*> _widgetChildren;
    Widget* _widget = nullptr;
    float _finalPositionX = 0.0f;
    float _finalPositionY = 0.0f;
    RelativeLayoutParameter* _relativeWidgetLP = nullptr;
};

} // namespace kiln::ui
