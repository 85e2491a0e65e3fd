/*
 * Builds the outgoing wire frame for one server request: the five stored values fill a KaRequest
 * message, and convert2chars puts a four-byte big-endian length in front of the serialised bytes.
 */
#include "tarn/gameNet/VelkNetDataSend.h"

#include "KaMessages.pb.h"

namespace kiln {

VelkNetDataSend::VelkNetDataSend(const std::string& first, const std::string& second,
                                 const std::string& bytes, const std::string& fourth, int32_t number)
    : _first(first), _second(second), _bytes(bytes), _fourth(fourth), _number(number) {}

std::string VelkNetDataSend::convert2chars() const {
    KaRequest request;
    request.set_service(_first);
    request.set_method(_second);
    request.set_body(_bytes);
    request.set_token(_fourth);
    request.set_sequence(_number);

    // ByteSizeLong must run first, because it sizes the frame and also caches the sizes that
    // SerializeWithCachedSizesToArray relies on. A 300-byte message gives the prefix bytes 0, 0,
    // 1, 44.
    size_t size = request.ByteSizeLong();
    std::string frame(size + 4, '\0');
    frame[0] = static_cast<char>((size >> 24) & 0xFF);
    frame[1] = static_cast<char>((size >> 16) & 0xFF);
    frame[2] = static_cast<char>((size >> 8) & 0xFF);
    frame[3] = static_cast<char>(size & 0xFF);
    request.SerializeWithCachedSizesToArray(reinterpret_cast<uint8_t*>(&frame[4]));
    return frame;
}

} // namespace kiln
