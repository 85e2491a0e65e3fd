#pragma once

#include <string>

namespace kiln {

// What the client is started with (the command line of `tarn`).
struct LaunchOptions {
    bool window = false;
    bool help = false;
    // Main-loop calls to run; negative runs until quit.
    int frames = -1;
    // Seconds per display refresh on a virtual clock; 0 runs in real time.
    double fixedDt = 0.0;
    std::string screenshot;
    std::string resourceRoot = "samples";
    std::string writablePath;
    std::string entry = "src/main.lua";
    // The sandbox catalogue the in-app store answers from (a JSON file); none
    // by default, and every product is then unknown to the store.
    std::string storeCatalogue;
    int width = 960;
    int height = 640;

    // Parses argv; false with a message in *error for a bad option or value.
    bool parse(int argc, const char* const* argv, std::string* error);
};

} // namespace kiln
