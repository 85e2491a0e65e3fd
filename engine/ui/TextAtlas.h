/*
 * Declares a widget that keeps its text, character-map file, cell width and height and starting
 * character as its own fields, next to a Label renderer. It carries a dirty flag for refitting
 * that renderer, and hooks for renderer removal, size change and cloning, like the other text
 * widgets.
 */
#pragma once

#include <string>

#include "ui/Widget.h"

namespace kiln {
class Label;
}

namespace kiln::ui {

// A widget showing one label drawn from a character-map image of fixed-size
// cells.
class TextAtlas : public Widget {
public:
    static TextAtlas* create();
    // Takes the same five values as setProperty, in the same order.
    static TextAtlas* create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap);
    static Ref* createInstance();

    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);
    void setString(const std::string& value);
    const std::string& getString() const;
    ssize_t getStringLength() const;

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    std::string getDescription() const override;
    // Public here: scripts may ask for a re-fit of the renderer.
    void adaptRenderers() override;

protected:
    TextAtlas();
    ~TextAtlas() override;

    void initRenderer() override;
    void onProtectedChildRemoved(Node* child) override;
    void onSizeChanged() override;
    void labelAtlasScaleChangedWithSize();
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    Label* _labelAtlasRenderer = nullptr;
    std::string _stringValue;
    std::string _charMapFileName;
    int _itemWidth = 0;
    int _itemHeight = 0;
    std::string _startCharMap;
    bool _labelAtlasRendererAdaptDirty = true;
};

} // namespace kiln::ui
