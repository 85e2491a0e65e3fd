/*
 * Shows an alert as a blocking SDL message box over the game's current GL window. buttonsFor turns
 * the alert's titles into buttons whose ids are the alert's indexes and picks the Escape and
 * Return keys; show converts them to SDL button data, shows the box and answers the chosen id or
 * -1.
 */
#include "extra/platform/NativeAlertDialog.h"

#include <SDL.h>

#include "core/Log.h"

namespace kiln::extra {

bool NativeAlertDialog::canShow() {
    // Both the SDL video subsystem and a current GL window must exist; headless runs have neither.
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GL_GetCurrentWindow() != nullptr;
}

std::vector<NativeAlertDialog::Button> NativeAlertDialog::buttonsFor(const std::vector<std::string>& titles,
                                                                     bool hasCancelButton) {
    std::vector<Button> buttons;
    for (size_t i = 0; i < titles.size(); ++i) {
        bool cancel = hasCancelButton && i == 0;
        // The cancel button never gets Return: ["Cancel","OK"] with a cancel gives Escape to 0 and
        // Return to 1, ["Cancel"] alone gives Escape only, and ["A","B"] without one gives Return
        // to 1 and no Escape.
        bool last = i + 1 == titles.size() && !cancel;
        buttons.push_back(Button{static_cast<int>(i), titles[i], last, cancel});
    }
    return buttons;
}

int NativeAlertDialog::show(const std::string& title, const std::string& message,
                            const std::vector<std::string>& titles, bool hasCancelButton) {
    std::vector<Button> buttons = buttonsFor(titles, hasCancelButton);
    std::vector<SDL_MessageBoxButtonData> data;
    for (const Button& b : buttons) {
        Uint32 flags = 0;
        if (b.returnKey) {
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        }
        if (b.escapeKey) {
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }
        // The text pointers point into `buttons`, which lives until this function returns, after
        // the blocking box is gone.
        data.push_back(SDL_MessageBoxButtonData{flags, b.id, b.text.c_str()});
    }
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = SDL_GL_GetCurrentWindow();
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = static_cast<int>(data.size());
    // An alert without buttons gives SDL a null button array and a count of 0.
    box.buttons = data.empty() ? nullptr : data.data();
    int chosen = -1;
    // SDL_ShowMessageBox blocks until the box closes; a nonzero result is a failure, and chosen
    // keeps -1 unless SDL writes an answer.
    if (SDL_ShowMessageBox(&box, &chosen) != 0) {
        log("Native: the alert could not be shown: %s", SDL_GetError());
        return -1;
    }
    return chosen;
}

} // namespace kiln::extra
