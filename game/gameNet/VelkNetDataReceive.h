#pragma once

#include <cstdint>
#include <string>

#include "core/Ref.h"

namespace kiln {

// One response of the game server: a KaResponse message read into plain
// fields, its payload inflated when the response marks it gzip-compressed.
class VelkNetDataReceive : public Ref {
public:
    // Reads the first `length` bytes of `bytes`. Bytes that are not a
    // complete response still give an object: the fields read keep their
    // values, the rest their defaults, and isComplete() answers false.
    VelkNetDataReceive(const char* bytes, int length);

    const std::string& getData() const { return _data; }
    const std::string& getCallBack() const { return _callBack; }
    const std::string& getMsg() const { return _msg; }
    int32_t getCode() const { return _code; }
    bool getIsCompress() const { return _isCompress; }
    // Whether the bytes parsed as a whole response with every required field.
    bool isComplete() const { return _complete; }

private:
    std::string _data;
    std::string _callBack;
    std::string _msg;
    int32_t _code = 0;
    bool _isCompress = false;
    bool _complete = false;
};

} // namespace kiln
