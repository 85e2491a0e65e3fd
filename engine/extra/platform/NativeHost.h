#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kiln {
class Node;
}

namespace kiln::extra {

// Native receiver of an alert's click (the 0-based button index).
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(int buttonIndex) = 0;
};

// The platform side of the native services as an in-house layer: the
// activity indicator, the one modal alert and its click, URL opening and the
// device queries. A shown alert goes to the alert hook when one is set;
// otherwise it is written to the log and, in a window, drawn over the game
// for the player (AlertOverlay), whose choice is the click. The game keeps
// running behind it either way: headless it stays up until someone presses
// a button, and an alert without buttons until the game cancels it.
// Embedders and tests drive it: they read the alert and press its buttons,
// and replace the device services with hooks. Main thread only.
class NativeHost {
public:
    struct Alert {
        std::string title;
        std::string message;
        // Button titles by platform index: the cancel button first when there is one.
        std::vector<std::string> buttons;
        bool hasCancelButton = false;
        bool shown = false;
    };

    // Device services; an empty hook keeps the built-in behaviour.
    struct Hooks {
        // Opens a URL that passed the syntax check; answers whether it opened.
        std::function<bool(const std::string& url)> openURL;
        std::function<std::string()> deviceIdentifier;
        std::function<std::string()> deviceName;
        std::function<void()> vibrate;
        // Shows a text-input dialog; answers false when no dialog can be shown.
        std::function<bool(const std::string& title, const std::string& message, const std::string& defaultValue,
                           std::string* text)>
            inputText;
        // Shown an alert instead of the user: answers the 0-based index of the
        // button to press, which is pressed in a later frame, or -1 to leave
        // the alert up (the caller may press a button itself).
        std::function<int(const Alert& alert)> alert;
    };

    static NativeHost* sharedInstance();
    // Hides the indicator, removes the alert and its listener; the next use makes a new host.
    static void purgeSharedInstance();

    void showActivityIndicator(int style);
    void hideActivityIndicator();
    bool isActivityIndicatorShown() const { return _indicatorShown; }

    // Keeps an existing alert (its texts win) and answers false then.
    bool createAlertView(const std::string& title, const std::string& message, const char* cancelButtonTitle);
    // The new button's platform index; 0 without an alert.
    int addAlertButton(const std::string& title);
    void showAlertViewWithLuaListener(int listener);
    void showAlertViewWithDelegate(AlertViewDelegate* delegate);
    // Dismisses without a click and removes the alert.
    void cancelAlertView();
    void removeAlertView();
    const Alert* currentAlert() const { return _alert.get(); }

    // The platform's click on a shown alert (0-based); false when there is none
    // or the index names no button. The delegate and the listener may end
    // the alert or this host, or show the next alert.
    bool clickButton(int buttonIndex);
    // The alert as drawn in the window; null headless and without a shown alert.
    Node* getOverlay() const;

    static void setHooks(const Hooks& hooks);
    static void resetHooks();
    static const Hooks& hooks();

    ~NativeHost();

private:
    NativeHost() = default;
    void removeAlertViewLuaListener();
    // Puts a newly shown alert in front of the user (or the hook).
    void present();
    // Presses the button in a later frame, when the same alert is still up.
    void answerLater(int buttonIndex);
    // Draws the alert over the game when it runs in a window; false otherwise.
    bool showOverlay();
    void removeOverlay();

    bool _indicatorShown = false;
    int _indicatorStyle = 0;
    std::unique_ptr<Alert> _alert;
    AlertViewDelegate* _delegate = nullptr;
    int _luaListener = 0;
    // Owned by the director, which may be purged first: found through it.
    Node* _overlay = nullptr;
    // Tells alerts apart: answers meant for an earlier one are dropped.
    int _alertSerial = 0;
    std::shared_ptr<char> _alive = std::make_shared<char>();
};

} // namespace kiln::extra
