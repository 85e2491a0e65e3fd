// Fuzz target: the property-list reader. A list it accepts is written and
// read again, which must succeed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Log.h"
#include "core/Value.h"
#include "platform/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        kiln::setLogForwarder([](const char*, void*) {}, nullptr);
        return true;
    }();
    (void)quiet;
    kiln::Value root;
    if (!kiln::PropertyList::parse(reinterpret_cast<const char*>(data), size, &root, "fuzz input")) {
        return 0;
    }
    const std::string text = kiln::PropertyList::serialize(root);
    kiln::Value again;
    if (!kiln::PropertyList::parse(text.data(), text.size(), &again, "fuzz round trip")) {
        __builtin_trap();
    }
    return 0;
}
