#pragma once

#include "director/Application.h"

namespace kiln {

// The application `tarn` runs until the game layer supplies its own delegate:
// it shows the built-in scene and follows the platform life cycle.
class BuiltinApplication : public Application {
public:
    // The custom events sent when the application leaves and returns.
    static const char* EVENT_ENTER_BACKGROUND;
    static const char* EVENT_ENTER_FOREGROUND;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

} // namespace kiln
