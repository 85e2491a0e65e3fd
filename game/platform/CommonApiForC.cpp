/*
 * Reads the bundle's resource version code as an integer. A text value goes through atoi, so "42"
 * gives 42 and "abc" gives 0; a missing key also gives 0.
 */
#include "tarn/platform/CommonApiForC.h"

#include <cstdlib>

#include "core/Value.h"
#include "tarn/common/BundleInfo.h"

namespace kiln {

int32_t CommonApiForC::getResourceVersionCode() {
    Value value = BundleInfo::getInstance()->objectForInfoDictionaryKey("ResourcesVersionCode");
    if (value.isNull()) {
        return 0;
    }
    if (value.getType() == Value::Type::STRING) {
        return std::atoi(value.asString().c_str());
    }
    return value.asInt();
}

} // namespace kiln
