#pragma once

#include <string>

namespace kiln::extra {

// Native dialogs and device queries for scripts, over NativeHost.
class Native {
public:
    static void showActivityIndicator();
    static void hideActivityIndicator();
    // A null title or message becomes ""; a null cancel title means no cancel button.
    static void createAlert(const char* title, const char* message, const char* cancelButtonTitle);
    // A null title becomes "Button"; the button's 0-based index, 0 without an alert.
    static int addAlertButton(const char* buttonTitle);
    static void cancelAlert();
    static void showAlertLua(int listener);

    // Opens a URL in the system: only a well-formed absolute URL, handed to
    // the opener as one argument (never through a shell). False when refused.
    static bool openURL(const char* url);
    // Whether the text is an absolute URL: a scheme, ':' and no spaces or control bytes.
    static bool isWellFormedURL(const std::string& url);
    // A stable identifier of this device (kept in the writable folder).
    static std::string getOpenUDID();
    static std::string getDeviceName();
    static void vibrate();
    // Asks the user through the input dialog; the default value when no dialog can be shown.
    static std::string getInputText(const char* title, const char* message, const char* defaultValue);
};

} // namespace kiln::extra
