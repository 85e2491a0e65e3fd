#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Ref.h"

namespace kiln {

class Mat4;

// Cursor over the bytes of a binary model file (little-endian values).
class BundleReader : public Ref {
public:
    BundleReader() = default;
    ~BundleReader() override = default;

    void init(char* buffer, ssize_t length);

    // Copies up to `count` elements; a partial last element is copied too
    // and counted. Returns the number of elements read.
    ssize_t read(void* ptr, ssize_t size, ssize_t count);
    // Empty when the length or the bytes cannot be read.
    std::string readString();
    bool readMatrix(float* m);
    // origin: 0 from the start, 1 from the position, 2 from the end.
    bool seek(long int offset, int origin);
    bool rewind() { return seek(0, 0); }
    ssize_t tell() const { return _position; }
    ssize_t length() const { return _length; }
    bool eof() const { return _position >= _length; }

    // Strict forms the model reader uses: all or nothing.
    ssize_t bytesLeft() const;
    bool readExact(void* ptr, size_t size, size_t count);
    bool readU32(uint32_t& value) { return readExact(&value, 4, 1); }
    bool readFloat(float& value) { return readExact(&value, 4, 1); }
    bool readByte(uint8_t& value) { return readExact(&value, 1, 1); }
    // False when the length or the text is short; an empty text is fine.
    bool readString(std::string& text);
    // True when `count` elements of `size` bytes could still follow.
    bool fits(uint64_t count, uint64_t size) const;

private:
    ssize_t _position = 0;
    ssize_t _length = 0;
    char* _buffer = nullptr;
};

} // namespace kiln
