// Process entry of the Tarn client.
#include <cstdio>
#include <cstring>
#include <string>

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
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    std::fputs("tarn: the engine is not wired up yet; see --help\n", stderr);
    return 0;
}
