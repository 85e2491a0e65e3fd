#pragma once

#include <cstdint>
#include <string>

namespace kiln::test {

// A short 16-bit mono WAV of a square wave, for the audio components.
void writeToneWav(const std::string& path, double seconds);

} // namespace kiln::test
