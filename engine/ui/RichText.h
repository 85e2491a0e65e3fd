#pragma once

#include <string>
#include <vector>

#include "core/Vector.h"
#include "ui/RichElement.h"
#include "ui/Widget.h"

namespace kiln::ui {

// Lays out text runs, images and nodes in rows of a fixed width, wrapping
// text at character boundaries, and grows its height to fit.
class RichText : public Widget {
public:
    static RichText* create();

    void insertElement(RichElement* element, int index);
    void pushBackElement(RichElement* element);
    void removeElement(int index);
    void removeElement(RichElement* element);
    void setVerticalSpace(float space) { _verticalSpace = space; }
    void setGravity(int gravity) { _gravity = gravity; }
    int getGravity() const { return _gravity; }
    void formatText();
    ssize_t getElementCount() const { return _richElements.size(); }
    // The node holding the renderers of the rows.
    Node* getRenderersContainer() const { return _elementRenderersContainer; }

    // How many characters of text fit in maxWidth, estimating half the font
    // size for a one-byte character and the font size for any other.
    static int getContainStringCount(const std::string& text, float maxWidth, float fontSize);

    void setAnchorPoint(const Vec2& pt) override;
    Size getVirtualRendererSize() const override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    std::string getDescription() const override;
    bool init() override;

protected:
    RichText();
    ~RichText() override;

    void adaptRenderers() override;
    void initRenderer() override;
    void onProtectedChildRemoved(Node* child) override;
    void pushToContainer(Node* renderer);
    void handleTextRenderer(const std::string& text, const std::string& fontName, float fontSize,
                            const Color3B& color, GLubyte opacity);
    void handleImageRenderer(const std::string& filePath, const Color3B& color, GLubyte opacity);
    void handleCustomRenderer(Node* renderer);
    void formarRenderers();
    void addNewLine();
    void placeContainer();
    Node* makeLabel(const std::string& text, const std::string& fontName, float fontSize, bool ttf) const;

    bool _formatTextDirty = true;
    Vector<RichElement*> _richElements;
    std::vector<Vector<Node*>> _elementRenders;
    float _leftSpaceWidth = 0.0f;
    float _verticalSpace = 0.0f;
    Node* _elementRenderersContainer = nullptr;
    int _gravity = 1;
};

} // namespace kiln::ui
