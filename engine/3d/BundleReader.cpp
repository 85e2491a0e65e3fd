/*
 * Moves a position through a byte buffer that the caller keeps; init stores the pointer, and the
 * buffer must outlive the reads. The lenient read and readString() return partial counts or empty
 * text. The strict readExact and readString(text) ask fits first and copy nothing when the bytes
 * are short. seek may move the position outside the buffer; bytesLeft and read then treat it as
 * having nothing left.
 */
#include "3d/BundleReader.h"

#include <cstring>

namespace kiln {

void BundleReader::init(char* buffer, ssize_t length) {
    _position = 0;
    _buffer = buffer;
    // A null buffer or a non-positive length gives length 0, so every later read fails.
    _length = buffer && length > 0 ? length : 0;
}

ssize_t BundleReader::bytesLeft() const {
    if (!_buffer || _position < 0 || _position >= _length) {
        return 0;
    }
    return _length - _position;
}

ssize_t BundleReader::read(void* ptr, ssize_t size, ssize_t count) {
    if (!_buffer || size <= 0 || count <= 0 || eof() || _position < 0) {
        return 0;
    }
    const ssize_t left = _length - _position;
    // count is compared with left / size before size * count is formed, so a huge count cannot
    // overflow the product. With 10 bytes left, size 4 and count 2, 8 bytes are copied and 2 is
    // returned.
    if (count <= left / size && size * count <= left) {
        std::memcpy(ptr, _buffer + _position, static_cast<size_t>(size * count));
        _position += size * count;
        return count;
    }
    // In the short case, 10 bytes left with size 4 and count 3 gives whole 2 and partial 2. All 10
    // bytes are copied and 3 is returned.
    const ssize_t whole = left / size;
    const ssize_t partial = left % size;
    std::memcpy(ptr, _buffer + _position, static_cast<size_t>(left));
    _position = _length;
    return whole + (partial > 0 ? 1 : 0);
}

bool BundleReader::fits(uint64_t count, uint64_t size) const {
    const uint64_t left = static_cast<uint64_t>(bytesLeft());
    // Dividing instead of multiplying avoids overflow, and size 0 always fits. With 10 bytes left,
    // count 3 of size 4 fails because 3 > 2.
    return size == 0 || count <= left / size;
}

bool BundleReader::readExact(void* ptr, size_t size, size_t count) {
    if (!fits(count, size)) {
        return false;
    }
    const size_t bytes = size * count;
    if (bytes > 0) {
        std::memcpy(ptr, _buffer + _position, bytes);
        _position += static_cast<ssize_t>(bytes);
    }
    return true;
}

bool BundleReader::readString(std::string& text) {
    text.clear();
    uint32_t length = 0;
    // If the length is read but the text is short, the position stays just past the 4-byte length.
    if (!readU32(length) || !fits(length, 1)) {
        return false;
    }
    text.assign(_buffer + _position, length);
    _position += length;
    return true;
}

std::string BundleReader::readString() {
    uint32_t length = 0;
    if (read(&length, 4, 1) != 1) {
        return std::string();
    }
    // A zero length yields the same empty result as a failed read.
    if (length == 0 || !fits(length, 1)) {
        return std::string();
    }
    std::string text(_buffer + _position, length);
    _position += length;
    return text;
}

bool BundleReader::readMatrix(float* m) { return read(m, sizeof(float), 16) == 16; }

bool BundleReader::seek(long int offset, int origin) {
    if (!_buffer) {
        return false;
    }
    switch (origin) {
    // No bounds check is made here; eof, bytesLeft and read handle a position before the start or
    // past the end.
    case 0: _position = offset; return true;
    case 1: _position += offset; return true;
    case 2: _position = _length + offset; return true;
    default: return false;
    }
}

} // namespace kiln
