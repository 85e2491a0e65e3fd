#pragma once

#include <string>
#include <vector>

namespace kiln::extra {

// The alert as a real dialog: an SDL message box over the game's window.
class NativeAlertDialog {
public:
    struct Button {
        int id;           // the alert's button index, the one the box answers
        std::string text;
        bool returnKey;   // chosen by Return
        bool escapeKey;   // chosen by Escape
    };

    // Whether a dialog can be shown: the game draws into an SDL window.
    static bool canShow();
    // The message box's buttons for an alert's titles (the cancel button, when
    // there is one, first): Escape picks the cancel button, Return the last one.
    static std::vector<Button> buttonsFor(const std::vector<std::string>& titles, bool hasCancelButton);
    // Shows the box and waits for the user; the chosen button's index, or -1
    // when the box was closed without a choice or could not be shown.
    static int show(const std::string& title, const std::string& message, const std::vector<std::string>& titles,
                    bool hasCancelButton);
};

} // namespace kiln::extra
