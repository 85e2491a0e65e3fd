#include "tarn/gameNet/VelkNetDataReceive.h"

#include <cstdlib>

#include "KaMessages.pb.h"
#include "core/Log.h"
#include "platform/ZipUtils.h"

namespace kiln {

namespace {

bool readVarint(const uint8_t* data, size_t size, size_t* offset, uint64_t* value) {
    *value = 0;
    for (int shift = 0; shift < 64 && *offset < size; shift += 7) {
        uint8_t byte = data[(*offset)++];
        *value |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) {
            return true;
        }
    }
    return false;
}

// The length of the longest run of complete fields at the start of the
// message: a field cut off or malformed ends it, so a broken response keeps
// exactly the fields before the fault, never a half-read one.
size_t completeFieldsPrefix(const char* bytes, size_t size) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes);
    size_t offset = 0;
    size_t complete = 0;
    while (offset < size) {
        uint64_t tag = 0;
        if (!readVarint(data, size, &offset, &tag) || (tag >> 3) == 0) {
            break;
        }
        uint64_t value = 0;
        bool ok = false;
        switch (tag & 7) {
        case 0: ok = readVarint(data, size, &offset, &value); break;
        case 1: ok = size - offset >= 8; offset += ok ? 8 : 0; break;
        case 2:
            ok = readVarint(data, size, &offset, &value) && value <= size - offset;
            offset += ok ? static_cast<size_t>(value) : 0;
            break;
        case 5: ok = size - offset >= 4; offset += ok ? 4 : 0; break;
        default: break;  // groups and unknown wire types are not part of these messages
        }
        if (!ok) {
            break;
        }
        complete = offset;
    }
    return complete;
}

} // namespace

VelkNetDataReceive::VelkNetDataReceive(const char* bytes, int length) {
    KaResponse response;
    if (bytes && length > 0) {
        // A partial parse keeps the fields read before a fault; the required
        // fields are checked separately so that scripts still get those.
        bool parsed = response.ParsePartialFromArray(bytes, length);
        if (!parsed) {
            response.Clear();
            size_t prefix = completeFieldsPrefix(bytes, static_cast<size_t>(length));
            response.ParsePartialFromArray(bytes, static_cast<int>(prefix));
        }
        _complete = parsed && response.IsInitialized();
        if (!_complete) {
            log("VelkNetDataReceive: the %d bytes are not a complete response", length);
        }
    } else {
        log("VelkNetDataReceive: no bytes to read");
    }

    _callBack = response.callback();
    _msg = response.message();
    _code = response.code();
    _isCompress = response.compressed();
    _data = response.data();

    if (_isCompress) {
        std::string inflated;
        auto* in = reinterpret_cast<unsigned char*>(_data.data());
        auto inLength = static_cast<ssize_t>(_data.size());
        if (ZipUtils::isGZipBuffer(in, inLength)) {
            unsigned char* out = nullptr;
            ssize_t outLength = ZipUtils::inflateMemory(in, inLength, &out);
            if (out && outLength > 0) {
                inflated.assign(reinterpret_cast<const char*>(out), static_cast<size_t>(outLength));
            }
            std::free(out);
        }
        if (inflated.empty()) {
            log("VelkNetDataReceive: the compressed payload of %zu bytes did not inflate", _data.size());
        }
        _data.swap(inflated);
    }
}

} // namespace kiln
