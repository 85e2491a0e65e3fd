// Process entry of the Tarn client.
#include <cstdio>
#include <string>

#include <memory>

#include "core/HeapTuning.h"
#include "director/AppController.h"
#include "director/BuiltinApplication.h"
#include "extra/store/SandboxCatalogue.h"
#include "platform/LaunchOptions.h"
#include "tarn/AppDelegate.h"

namespace {

const char* kUsage =
    "usage: tarn [options]\n"
    "\n"
    "Runs the game: starts the engine, runs the entry script and draws frames.\n"
    "With no options it runs the sample game headless.\n"
    "\n"
    "options:\n"
    "  --headless            draw into an offscreen GL ES 2.0 surface (default)\n"
    "  --window              open a window (needs a display)\n"
    "  --frames N            stop after N frames (default: run until quit)\n"
    "  --fixed-dt SECONDS    advance the clock by SECONDS every frame instead of real time\n"
    "  --screenshot FILE     write the last frame to FILE as PNG\n"
    "  --resource-root DIR   folder of the game's resources (default: samples)\n"
    "  --writable-path DIR   folder for saves and downloads\n"
    "  --entry FILE          entry script (default: src/main.lua)\n"
    "  --store-catalogue FILE\n"
    "                        answer the in-app store from this sandbox catalogue (JSON);\n"
    "                        its receipts pass only when the game asks for sandbox checks\n"
    "  --help                print this text\n";

} // namespace

int main(int argc, char** argv) {
    // Before anything is allocated: steady frames then reuse the memory the
    // frame before freed instead of faulting fresh pages in.
    kiln::HeapTuning::keepFreedMemoryForFrames();
    kiln::LaunchOptions options;
    std::string error;
    if (!options.parse(argc, argv, &error)) {
        std::fprintf(stderr, "tarn: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    if (!options.storeCatalogue.empty()) {
        // Checked now, so that a mistyped file is not found out at the first purchase.
        std::string path = kiln::AppController::absoluteFromWorkingFolder(options.storeCatalogue);
        if (!kiln::extra::SandboxCatalogue().load(path)) {
            std::fprintf(stderr, "tarn: --store-catalogue %s: no catalogue there (see the line above)\n",
                         options.storeCatalogue.c_str());
            return 2;
        }
    }

    // The game runs when the resource folder holds one; otherwise the
    // built-in scene shows that the engine works.
    std::unique_ptr<kiln::Application> application;
    if (kiln::AppDelegate::hasGame(kiln::AppController::absoluteFromWorkingFolder(options.resourceRoot),
                                   options.entry)) {
        if (options.entry != kiln::LaunchOptions().entry) {
            kiln::AppDelegate::setEntryOverride(options.entry);
        }
        application = std::make_unique<kiln::AppDelegate>();
    } else {
        application = std::make_unique<kiln::BuiltinApplication>();
    }
    // tarn ends with the run: a late signal of the same quit must not turn a
    // whole end into a killed program.
    kiln::AppController::keepSignalsUntilExit();
    kiln::AppController controller(application.get(), options);
    if (!controller.didFinishLaunching()) {
        controller.shutdown();
        return 1;
    }
    int status = controller.runMainLoop();
    controller.shutdown();
    return status;
}
