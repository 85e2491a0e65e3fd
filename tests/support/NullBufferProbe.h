#pragma once

namespace kiln::test {

// Counts the engine's calls of memcpy and memchr through a null pointer (the
// C library leaves those undefined even for a length of 0, and the compiler
// may drop later null checks after one). Counted only in the test programs
// linked with `-Wl,--wrap=memcpy -Wl,--wrap=memchr` (tests/CMakeLists.txt);
// sanitizer builds, which route these calls through their own checks, may
// count nothing.
int nullBufferCalls();

} // namespace kiln::test
