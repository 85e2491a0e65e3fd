/*
 * Declares the bitmap-font text widget: a Label renderer plus the font path and text the widget
 * keeps itself, so both can be applied again to a replacement label or copied into a clone.
 */
#pragma once

#include <string>

#include "ui/Widget.h"

namespace kiln {
class Label;
}

namespace kiln::ui {

// A widget showing one label drawn with a bitmap font file.
class TextBMFont : public Widget {
public:
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& filename);
    static Ref* createInstance();

    void setFntFile(const std::string& fileName);
    void setString(const std::string& value);
    // Returns the stored text, which can differ from what the label shows before a font file has
    // been set.
    const std::string& getString() const { return _stringValue; }
    ssize_t getStringLength() const;

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    std::string getDescription() const override;

protected:
    TextBMFont();
    ~TextBMFont() override;

    void initRenderer() override;
    void onProtectedChildRemoved(Node* child) override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    void labelBMFontScaleChangedWithSize();
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    Label* _labelBMFontRenderer = nullptr;
    // Stays false until setFntFile gets a non-empty path; until then setString only stores the
    // text.
    bool _fntFileHasInit = false;
    std::string _fntFileName;
    std::string _stringValue;
    bool _labelBMFontRendererAdaptDirty = true;
};

} // namespace kiln::ui
