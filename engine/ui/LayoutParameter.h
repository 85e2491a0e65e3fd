/*
 * Declares the margin value type and the parameter objects a widget carries for its parent's
 * layout manager. The base class holds a margin and a type tag. The linear subclass adds a
 * gravity, and the relative subclass adds an alignment plus two names: one naming the widget
 * itself and one naming the sibling it is placed against.
 */
#pragma once

#include <string>

#include "core/Ref.h"

namespace kiln::ui {

// Space to keep around a widget, in points.
class Margin {
public:
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    Margin(const Margin& other) = default;
    Margin& operator=(const Margin& other) = default;

    void setMargin(float l, float t, float r, float b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    bool equals(const Margin& target) const {
        // Compares all four sides exactly, with no tolerance.
        return left == target.left && top == target.top && right == target.right && bottom == target.bottom;
    }

    static const Margin ZERO;
};

// What a parent layout needs to place a widget: its margins, and in the
// subclasses its gravity or alignment.
class LayoutParameter : public Ref {
public:
    // Each subclass constructor sets its own tag, and clones get the tag from that constructor,
    // not by copying.
    enum class Type { NONE = 0, LINEAR, RELATIVE };

    static LayoutParameter* create();

    LayoutParameter() = default;
    ~LayoutParameter() override = default;

    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }
    Type getLayoutType() const { return _layoutParameterType; }

    LayoutParameter* clone();
    virtual LayoutParameter* createCloneInstance();
    virtual void copyProperties(LayoutParameter* model);

protected:
    Margin _margin;
    Type _layoutParameterType = Type::NONE;
};

class LinearLayoutParameter : public LayoutParameter {
public:
    // Vertical managers read only RIGHT and CENTER_HORIZONTAL, and horizontal ones only BOTTOM and
    // CENTER_VERTICAL. Every other value, NONE included, falls back to the left or top edge.
    enum class LinearGravity { NONE = 0, LEFT, TOP, RIGHT, BOTTOM, CENTER_VERTICAL, CENTER_HORIZONTAL };

    static LinearLayoutParameter* create();

    LinearLayoutParameter() { _layoutParameterType = Type::LINEAR; }

    void setGravity(LinearGravity gravity) { _linearGravity = gravity; }
    LinearGravity getGravity() const { return _linearGravity; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

protected:
    LinearGravity _linearGravity = LinearGravity::NONE;
};

class RelativeLayoutParameter : public LayoutParameter {
public:
    // The order is relied on: NONE through PARENT_RIGHT_BOTTOM are 0 to 9 and the LOCATION_*
    // values are 10 to 21, a range the relative manager tests numerically, so new values must not
    // go among them.
    enum class RelativeAlign {
        NONE = 0,
        PARENT_TOP_LEFT,
        PARENT_TOP_CENTER_HORIZONTAL,
        PARENT_TOP_RIGHT,
        PARENT_LEFT_CENTER_VERTICAL,
        CENTER_IN_PARENT,
        PARENT_RIGHT_CENTER_VERTICAL,
        PARENT_LEFT_BOTTOM,
        PARENT_BOTTOM_CENTER_HORIZONTAL,
        PARENT_RIGHT_BOTTOM,
        LOCATION_ABOVE_LEFTALIGN,
        LOCATION_ABOVE_CENTER,
        LOCATION_ABOVE_RIGHTALIGN,
        LOCATION_LEFT_OF_TOPALIGN,
        LOCATION_LEFT_OF_CENTER,
        LOCATION_LEFT_OF_BOTTOMALIGN,
        LOCATION_RIGHT_OF_TOPALIGN,
        LOCATION_RIGHT_OF_CENTER,
        LOCATION_RIGHT_OF_BOTTOMALIGN,
        LOCATION_BELOW_LEFTALIGN,
        LOCATION_BELOW_CENTER,
        LOCATION_BELOW_RIGHTALIGN
    };

    static RelativeLayoutParameter* create();

    RelativeLayoutParameter() { _layoutParameterType = Type::RELATIVE; }

    void setAlign(RelativeAlign align) { _relativeAlign = align; }
    RelativeAlign getAlign() const { return _relativeAlign; }
    // This target name is matched against other widgets' getRelativeName; an empty name means no
    // sibling.
    void setRelativeToWidgetName(const std::string& name) { _relativeWidgetName = name; }
    const std::string& getRelativeToWidgetName() const { return _relativeWidgetName; }
    // The name other widgets use to point at this one.
    void setRelativeName(const std::string& name) { _relativeLayoutName = name; }
    const std::string& getRelativeName() const { return _relativeLayoutName; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

protected:
    RelativeAlign _relativeAlign = RelativeAlign::NONE;
    std::string _relativeWidgetName;
    std::string _relativeLayoutName;
    // Placed in the current relative pass; only the relative manager uses it.
    bool _put = false;

    // Lets the relative manager read and reset _put without a public setter.
    friend class RelativeLayoutManager;
};

// Lets a layout manager ask any node for its layout parameter.
class LayoutParameterProtocol {
public:
    virtual ~LayoutParameterProtocol() = default;
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

} // namespace kiln::ui
