#pragma once

#include <memory>
#include <string>

#include "director/RenderView.h"
#include "platform/LaunchOptions.h"

namespace kiln {

class Application;

// The platform start-up and life cycle: makes the render view (headless or a
// window) with the application's GL context attributes, wraps it in the GL
// view, gives that to the director and runs the application; then drives
// frames and forwards the platform's life-cycle notifications.
class AppController {
public:
    AppController(Application* application, const LaunchOptions& options);
    ~AppController();

    // For a program that ends with the run: the signal handlers the
    // controller installs stay until the process exits, so that a signal of
    // the same quit that lands after the run's end (a double-tapped Ctrl-C, a
    // logout's late hang-up) still joins it. Without this the controller puts
    // back the handlers it found, for a host that goes on after it.
    static void keepSignalsUntilExit();

    // The controller of the running client, or null.
    static AppController* getInstance();

    // False (with a log line) when no GL ES 2.0 surface could be made.
    bool didFinishLaunching();
    // Runs the frame driver as the options say; writes the screenshot of the
    // last frame when asked. 0 on success, 1 when the screenshot failed.
    int runMainLoop();
    // Ends the run: lets the director's scenes go, closes the script engine
    // (its finalizers run while every service still stands), then purges the
    // director and drops the view.
    void shutdown();

    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidReceiveMemoryWarning();

    RenderView* getView() const { return _view.get(); }
    const LaunchOptions& getLaunchOptions() const { return _options; }
    // Absolute path for a file named on the command line (relative to the
    // working folder).
    static std::string absoluteFromWorkingFolder(const std::string& path);

private:
    static void onLifecycle(RenderView::LifecycleEvent event, void* userData);

    Application* _application;
    LaunchOptions _options;
    std::unique_ptr<RenderView> _view;
};

} // namespace kiln
