// Process entry of the Tarn client.
#include <cstdio>
#include <string>

#include "platform/AppController.h"
#include "platform/BuiltinApplication.h"
#include "platform/LaunchOptions.h"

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
    "  --help                print this text\n";

} // namespace

int main(int argc, char** argv) {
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

    kiln::BuiltinApplication application;
    kiln::AppController controller(&application, options);
    if (!controller.didFinishLaunching()) {
        return 1;
    }
    int status = controller.runMainLoop();
    controller.shutdown();
    return status;
}
