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
        // What a texture upload reads: the first and last byte of every level
        // and of the data (the sanitizers catch a level past its buffer;
        // levels decoded in software have buffers of their own).
        volatile unsigned sum = 0;
        for (int i = 0; i < image->getNumberOfMipmaps(); ++i) {
            const kiln::MipmapInfo& level = image->getMipmaps()[i];
            if (level.address != nullptr && level.len > 0) {
                sum = sum + level.address[0] + level.address[level.len - 1];
            }
        }
        if (image->getData() != nullptr && image->getDataLen() > 0) {
            sum = sum + image->getData()[0] + image->getData()[image->getDataLen() - 1];
        }
    }
    image->release();
    return 0;
}
