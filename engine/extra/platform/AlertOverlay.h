#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "scene/Node.h"

namespace kiln {
class EventDispatcher;
class EventListener;
class Label;
class LayerColor;
}

namespace kiln::extra {

// An alert as a player sees it in the window: drawn by the engine over the
// game (the director's overlay), with the system font, while the game runs
// on behind it. The title, the message and the buttons sit on a panel in the
// middle of a dimmed view; two buttons side by side, other counts stacked.
// It takes the player's keys, clicks and touches before the game's listeners
// do and lets none through while it is up: a click (or a touch lifted) on a
// button chooses it, Escape chooses the cancel button (when there is one),
// Return the first other button (or the cancel button when it stands alone).
// A choice hides it and is reported once; an alert without buttons takes
// no choice and stays until the game removes it.
class AlertOverlay : public Node {
public:
    using ChooseCallback = std::function<void(int buttonIndex)>;

    // The buttons by the alert's index: the cancel button first when there is
    // one. Laid out over a view of `viewSize` points.
    static AlertOverlay* create(const std::string& title, const std::string& message,
                                const std::vector<std::string>& buttons, bool hasCancelButton, const Size& viewSize,
                                ChooseCallback onChoose);

    // Whether the game draws into a window a player sees (not headless).
    static bool canShow();
    // Creates the overlay, puts it over the game and listens; null when the
    // game draws no window (or the alert cannot be drawn). Shown overlays
    // hear the player newest first.
    static AlertOverlay* present(const std::string& title, const std::string& message,
                                 const std::vector<std::string>& buttons, bool hasCancelButton,
                                 ChooseCallback onChoose);
    // Stops its input and takes it off the game: a shown overlay while the
    // director shows it, nothing otherwise (so the pointer may be stale).
    static void dismiss(Node* overlay);

    // The button Escape and Return choose for these buttons; -1 for none.
    static int escapeButton(size_t buttonCount, bool hasCancelButton);
    static int returnButton(size_t buttonCount, bool hasCancelButton);

    // Takes the player's input from the dispatcher from now on, before the
    // listeners of that priority and higher.
    void listen(EventDispatcher* dispatcher, int priority);
    // Lets go of the dispatcher; nothing is chosen afterwards.
    void stopListening();

    // Where the panel and each button are drawn, in the view's points, origin
    // bottom-left (tests click them).
    const Rect& getPanelRect() const { return _panelRect; }
    const std::vector<Rect>& getButtonRects() const { return _buttonRects; }
    bool hasChosen() const { return _chosen; }

    ~AlertOverlay() override;

    // What the overlay is drawn in; tests read it back from the frame.
    static const Color4B kDimColor;
    static const Color4B kPanelColor;
    static const Color4B kPressedColor;
    static const Color4B kButtonTextColor;

private:
    AlertOverlay() = default;
    bool init(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
              bool hasCancelButton, const Size& viewSize, ChooseCallback onChoose);
    // Builds the panel with everything scaled by `scale`; answers its height.
    float layOut(float scale);
    int buttonAt(const Vec2& point) const;
    void press(int button);
    void choose(int button);

    std::string _title;
    std::string _message;
    std::vector<std::string> _buttons;
    bool _hasCancelButton = false;
    Size _viewSize;
    ChooseCallback _onChoose;
    Rect _panelRect;
    std::vector<Rect> _buttonRects;
    std::vector<LayerColor*> _buttonBacks;
    int _pressed = -1;
    bool _chosen = false;
    EventDispatcher* _dispatcher = nullptr;  // retained while listening
    std::vector<EventListener*> _listeners;  // retained while listening
    // Keys whose press it took: their release is its own too.
    std::set<int> _keysTaken;
};

} // namespace kiln::extra
