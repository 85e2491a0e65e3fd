#pragma once

#include <functional>
#include <string>

namespace kiln::test {

// Writers for fixtures that embed compressed, encoded data (particle lists
// with images, TMX layers): bytes are carried in std::string.

// A deflate stream of `data` in a gzip (RFC 1952) or zlib (RFC 1950) wrapper.
std::string deflateWrap(const std::string& data, bool gzip);

// Standard base64 with "=" padding, optionally broken into lines of
// `lineLength` characters each led by `indent`.
std::string base64Encode(const std::string& data, size_t lineLength = 0, const std::string& indent = "");

// Reads a whole file; empty when it can't be read.
std::string readFileBytes(const std::string& path);

// The bad-input walk of a reader: `load` is called on every truncation of
// `bytes` (each length from 0 up, by `step`) and on copies with one byte
// flipped (every `flipStep`-th byte, xor 0xFF and xor 0x20). The reader must
// survive each call; the callback tells what it expects of the result.
void corruptionWalk(const std::string& bytes, size_t step, size_t flipStep,
                    const std::function<void(const std::string& variant, bool truncated)>& load);

} // namespace kiln::test
