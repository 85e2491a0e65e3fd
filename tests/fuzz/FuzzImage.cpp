// Fuzz target: the image decoders and the texture containers (PNG, JPEG,
// TIFF, WebP, TGA, PVR, PKM, DDS, KTX, and the gzip and CCZ wrappers).
#include <cstddef>
#include <cstdint>

#include "core/Log.h"
#include "platform/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        kiln::setLogForwarder([](const char*, void*) {}, nullptr);
        return true;
    }();
    (void)quiet;
    auto* image = new kiln::Image();
    if (image->initWithImageData(data, static_cast<ssize_t>(size))) {
        // What a texture upload reads: every level inside the data.
        const unsigned char* begin = image->getData();
        const unsigned char* end = begin + image->getDataLen();
        volatile unsigned sum = 0;
        for (int i = 0; i < image->getNumberOfMipmaps(); ++i) {
            const kiln::MipmapInfo& level = image->getMipmaps()[i];
            if (level.address < begin || level.address + level.len > end) {
                __builtin_trap();
            }
            if (level.len > 0) {
                sum = sum + level.address[0] + level.address[level.len - 1];
            }
        }
        if (image->getDataLen() > 0) {
            sum = sum + begin[0] + end[-1];
        }
    }
    image->release();
    return 0;
}
