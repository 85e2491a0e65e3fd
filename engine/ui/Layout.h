/*
 * Declares the UI kit's container widget and the four-call interface a layout manager reads from
 * it. During a visit the layout arranges its children first. It then draws them plainly or through
 * a stencil or scissor path picked by the clipping fields. The group and custom commands stored
 * here are queued in that visit, and their functions run later at render time. Focus moves through
 * the protected search methods over the children, steered by the loop and pass-to-child flags and
 * by onPassFocusToChild, which the layout rewrites whenever it hands focus inward.
 */
#pragma once

#include <GLES2/gl2.h>

#include <functional>
#include <string>

#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "scene/StencilClip.h"
#include "ui/Widget.h"

namespace kiln {
class DrawNode;
class LayerColor;
class LayerGradient;
} // namespace kiln

namespace kiln::ui {

class LayoutManager;
class Scale9Sprite;

// What a layout manager sees of a layout.
class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

// The container of the widget kit: arranges its children by one of four
// types (in lanes when the column count is 2 or more), clips its content by
// stencil or scissor, and shows a colour, gradient or image background.
class Layout : public Widget, public LayoutProtocol {
public:
    enum class Type { ABSOLUTE = 0, VERTICAL, HORIZONTAL, RELATIVE };
    enum class ClippingType { STENCIL = 0, SCISSOR };
    enum class BackGroundColorType { NONE = 0, SOLID, GRADIENT };

    static Layout* create();
    static Ref* createInstance();

    // --- background image ---
    void setBackGroundImage(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void removeBackGroundImage();
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    void setBackGroundImageColor(const Color3B& color);
    const Color3B& getBackGroundImageColor() const { return _backGroundImageColor; }
    void setBackGroundImageOpacity(GLubyte opacity);
    GLubyte getBackGroundImageOpacity() const { return _backGroundImageOpacity; }

    // --- background colour ---
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundColor() const { return _cColor; }
    const Color3B& getBackGroundStartColor() const { return _gStartColor; }
    const Color3B& getBackGroundEndColor() const { return _gEndColor; }
    void setBackGroundColorOpacity(GLubyte opacity);
    GLubyte getBackGroundColorOpacity() const { return _cOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }

    // --- clipping ---
    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    // The scissor rectangle in world points, intersected with the enclosing
    // clipping layouts' rectangles.
    const Rect& getClippingRect();

    // --- arrangement ---
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    void setColumnCount(int64_t count);
    int64_t getColumnCount() const { return _columnCount; }
    // Only sets _doLayoutDirty; no child is moved by this call itself.
    void requestDoLayout() { _doLayoutDirty = true; }
    void forceDoLayout();
    void doLayout() override;
    LayoutManager* createLayoutManager() override;
    // Reports the layout's own content size, so a manager arranges the children within it.
    Size getLayoutContentSize() const override { return _contentSize; }
    // Hands over every child in child order, including nodes that are not widgets.
    const Vector<Node*>& getLayoutElements() const override { return _children; }

    // --- children ---
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // --- focus ---
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    // Maps a direction and the previously focused widget to a child index, which
    // getChildWidgetByIndex then resolves. findProperSearchingFunctor replaces it with a nearest
    // or farthest search whenever a previous widget and a non-layout descendant exist, so a
    // callback set from outside may not last past the next pass. When it is empty, index 0 is
    // used.
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;

    std::string getDescription() const override;
    void onEnter() override;
    void onExit() override;
    // Runs adaptRenderers and doLayout, then takes the plain, stencil or scissor path. The
    // using-declaration below keeps Widget's other visit overloads from being hidden by this
    // override.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Widget::visit;
    bool init() override;

protected:
    Layout();
    ~Layout() override;

    void onSizeChanged() override;
    void onProtectedChildRemoved(Node* child) override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    void supplyTheLayoutParameterLackToChild(Widget* child);
    void addBackGroundImage();
    // Redraws the mask rectangle at the given size, and does nothing unless stencil clipping is on
    // and its node exists.
    void setStencilClippingSize(const Size& size);

    // Clipping visits and their render-time steps.
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void onBeforeVisitStencil();
    void onAfterDrawStencil();
    void onAfterVisitStencil();
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    Rect computeClippingRect();

    // Focus searches.
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
    // The search both of them make, one child at a time in either order.
    Widget* stepFocusAmongChildren(FocusDirection direction, Widget* current, bool forward);
    // True when the widget sits at the edge, in that direction, of every enclosing layout up to
    // the first ancestor that is not a layout.
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
    bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const;
    void findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget);
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    int findFirstFocusEnabledWidgetIndex();
    Widget* findFirstNonLayoutWidget();
    // Resolves an index to the first widget child at or after it, wrapping to the front; it
    // returns null only when no child is a widget.
    Widget* getChildWidgetByIndex(ssize_t index) const;
    bool checkFocusEnabledChild() const;
    float calculateNearestDistance(Widget* baseWidget);
    float calculateFarthestDistance(Widget* baseWidget);
    Vec2 getWorldCenterPoint(Widget* widget) const;
    // Used in place of a layout's content size when its focus centre is computed.
    Size getLayoutAccumulatedSize() const;
    Widget* handOverFocus(FocusDirection direction, Widget* current, Widget* target);

    int64_t _columnCount = 1;
    bool _backGroundScale9Enabled = false;
    Scale9Sprite* _backGroundImage = nullptr;
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    TextureResType _bgImageTexType = TextureResType::LOCAL;
    Size _backGroundImageTextureSize;
    Color3B _backGroundImageColor = Color3B::WHITE;
    GLubyte _backGroundImageOpacity = 255;
    LayerColor* _colorRender = nullptr;
    LayerGradient* _gradientRender = nullptr;
    Color3B _cColor = Color3B::WHITE;
    Color3B _gStartColor = Color3B::WHITE;
    Color3B _gEndColor = Color3B::WHITE;
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
    GLubyte _cOpacity = 255;
    bool _clippingEnabled = false;
    Type _layoutType = Type::ABSOLUTE;
    ClippingType _clippingType = ClippingType::STENCIL;
    // Created and retained when stencil clipping is switched on, and released when it is switched
    // off; it stays null under scissor clipping or if creation fails.
    DrawNode* _clippingStencil = nullptr;
    // Cache behind getClippingRect, recomputed while _clippingRectDirty is set; scissor visits set
    // that flag on every visit and again at render time.
    Rect _clippingRect;
    Layout* _clippingParent = nullptr;  // only valid during a rectangle computation
    bool _clippingRectDirty = true;

    // Carries the three stencil steps the stencil commands run: begin mask, begin content, end.
    StencilClip _stencilClip;

    bool _scissorWasEnabled = false;  // scissor state saved before this layout's scissor
    // Read back only when _scissorWasEnabled is set.
    Rect _outerScissorRect;

    // The renderer is handed the addresses of these commands, so they live in the layout and are
    // re-initialised on each clipped visit.
    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;

    bool _doLayoutDirty = true;
    bool _isInterceptTouch = false;
    // When set, stepping past either end of the children wraps to the other end, provided some
    // child can take focus.
    bool _loopFocus = false;
    // When set, a layout that is itself given focus hands it to one of its children instead of
    // keeping it.
    bool _passFocusToChild = true;
    // Set by a caller just before it calls findNextFocusedWidget on this layout, meaning focus is
    // entering it; that call clears the flag first.
    bool _isFocusPassing = false;


    friend class ScrollView;
    friend class PageView;
};

} // namespace kiln::ui
