#pragma once

#include <cstdint>
#include <string>

#include "core/Ref.h"

namespace kiln {

// One request to the game server: five values that become a KaRequest
// message behind a 4-byte big-endian length.
class VelkNetDataSend : public Ref {
public:
    VelkNetDataSend(const std::string& first, const std::string& second, const std::string& bytes,
                    const std::string& fourth, int32_t number);

    // The frame: the message length (big-endian, not counting these four
    // bytes) followed by the serialised message with all five fields set.
    std::string convert2chars() const;

private:
    std::string _first;
    std::string _second;
    std::string _bytes;
    std::string _fourth;
    int32_t _number;
};

} // namespace kiln
