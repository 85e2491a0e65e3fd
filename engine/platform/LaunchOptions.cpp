/*
 * Parses the client's command line into LaunchOptions fields, walking argv from index 1. Each
 * recognised flag is either a switch or takes the next argument as its value. Numeric values are
 * checked by parseInt and parseSeconds. The first bad option stops parsing with a message in
 * *error, and fields already set stay set.
 */
#include "platform/LaunchOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kiln {

namespace {

// Accepts only a whole base-10 number from 0 to 1000000000, so a negative --frames cannot be
// given. "12abc" fails on the trailing text, and overflow fails through errno.
bool parseInt(const char* text, int* out) {
    if (!text || !*text) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > 1000000000L) {
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

// Accepts seconds in (0, 60]. isfinite rejects the "inf" and "nan" that strtod parses, and "1e999"
// fails through ERANGE.
bool parseSeconds(const char* text, double* out) {
    if (!text || !*text) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value <= 0.0 || value > 60.0) {
        return false;
    }
    *out = value;
    return true;
}

} // namespace

bool LaunchOptions::parse(int argc, const char* const* argv, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Takes the following argument and advances i past it, so the loop never reads a value as
        // an option; a value-taking flag at the end of argv is an error.
        auto value = [&](const char** out) {
            if (i + 1 >= argc) {
                *error = std::string("missing value after ") + arg;
                return false;
            }
            *out = argv[++i];
            return true;
        };
        const char* text = nullptr;
        // A repeated option overwrites the earlier value, and of --headless and --window the last
        // one given wins.
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            help = true;
        } else if (std::strcmp(arg, "--headless") == 0) {
            window = false;
        } else if (std::strcmp(arg, "--window") == 0) {
            window = true;
        } else if (std::strcmp(arg, "--frames") == 0) {
            if (!value(&text)) {
                return false;
            }
            if (!parseInt(text, &frames)) {
                *error = std::string("--frames needs a whole number, not \"") + text + "\"";
                return false;
            }
        } else if (std::strcmp(arg, "--fixed-dt") == 0) {
            if (!value(&text)) {
                return false;
            }
            if (!parseSeconds(text, &fixedDt)) {
                *error = std::string("--fixed-dt needs seconds above 0, not \"") + text + "\"";
                return false;
            }
        } else if (std::strcmp(arg, "--screenshot") == 0) {
            if (!value(&text)) {
                return false;
            }
            screenshot = text;
        } else if (std::strcmp(arg, "--resource-root") == 0) {
            if (!value(&text)) {
                return false;
            }
            resourceRoot = text;
        } else if (std::strcmp(arg, "--writable-path") == 0) {
            if (!value(&text)) {
                return false;
            }
            writablePath = text;
        } else if (std::strcmp(arg, "--entry") == 0) {
            if (!value(&text)) {
                return false;
            }
            entry = text;
        } else if (std::strcmp(arg, "--store-catalogue") == 0) {
            if (!value(&text)) {
                return false;
            }
            storeCatalogue = text;
        } else {
            *error = std::string("unknown option ") + arg;
            return false;
        }
    }
    return true;
}

} // namespace kiln
