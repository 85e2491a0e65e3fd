#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Types.h"

namespace kiln::test {

// Takes many fresh blocks of the size of storage a queued command points at,
// each starting with `flood`, as the allocations after a free would: were
// that storage freed before the command ran, the allocator hands it out here
// (the fault without AddressSanitizer), and the command draws `flood`.
class ReusedStorageProbe {
public:
    ReusedStorageProbe(const void* watched, size_t bytes, const V3F_C4B_T2F_Quad& flood, int count = 256) {
        for (int i = 0; i < count; ++i) {
            void* block = std::malloc(bytes < sizeof(flood) ? sizeof(flood) : bytes);
            if (!block) {
                break;
            }
            std::memcpy(block, &flood, sizeof(flood));
            _tookWatched = _tookWatched || block == watched;
            _blocks.push_back(block);
        }
    }
    ~ReusedStorageProbe() {
        for (void* block : _blocks) {
            std::free(block);
        }
    }
    ReusedStorageProbe(const ReusedStorageProbe&) = delete;
    ReusedStorageProbe& operator=(const ReusedStorageProbe&) = delete;

    // The watched storage was among the blocks handed out.
    bool tookWatched() const { return _tookWatched; }

    // A quad far larger than the window in one colour, its corners all
    // sampling the texture at `texCoord`.
    static V3F_C4B_T2F_Quad flood(const Color4B& colour, const Tex2F& texCoord) {
        V3F_C4B_T2F_Quad quad;
        quad.bottomLeft = {Vec3(-4000, -4000, 0), colour, texCoord};
        quad.bottomRight = {Vec3(4000, -4000, 0), colour, texCoord};
        quad.topLeft = {Vec3(-4000, 4000, 0), colour, texCoord};
        quad.topRight = {Vec3(4000, 4000, 0), colour, texCoord};
        return quad;
    }

private:
    std::vector<void*> _blocks;
    bool _tookWatched = false;
};

} // namespace kiln::test
