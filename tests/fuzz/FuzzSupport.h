#pragma once

// What the fuzz targets of file readers share: a quiet log, a director over
// the shared headless GL context, and a temp folder of this process at the
// front of the search paths, where each input is written under a name the
// reader picks its format by.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kiln::fuzz {

// Silences the log and sets up the folder and, unless a target reads no
// images and builds no nodes, the director (once per process).
void setUp(bool withDirector = true);

// The temp folder of this process (no trailing slash), removed at exit. It
// also holds "tiles.png" (four 16-pixel tiles in a row) and "font.png" (64 by
// 64), the images the seeds name.
const std::string& folder();

// Writes the input as `name` in the folder and forgets cached file lookups;
// returns the name (the readers find it through the search paths).
std::string writeInput(const std::string& name, const uint8_t* data, size_t size);

// Forgets what one input may have left in the shared caches: file lookups,
// sprite frames, textures and the director's scene (the next input starts
// as the first did).
void resetCaches();

// The first byte that is not white space, or 0.
char firstSignificant(const uint8_t* data, size_t size);

} // namespace kiln::fuzz
