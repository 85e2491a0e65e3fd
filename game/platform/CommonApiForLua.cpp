/*
 * Gives scripts the bundle version. registerClass adds a "CommonApiForLua" class to the
 * class-method bridge; its getCurVersion method ignores its arguments and wraps the bundle's
 * CFBundleVersion text as a bridge string, which is empty when the key is missing.
 */
#include "tarn/platform/CommonApiForLua.h"

#include "core/Value.h"
#include "platform/ClassMethodRegistry.h"
#include "platform/PlatformValue.h"
#include "tarn/common/BundleInfo.h"

namespace kiln {

std::string CommonApiForLua::getCurVersion() {
    Value value = BundleInfo::getInstance()->objectForInfoDictionaryKey("CFBundleVersion");
    return value.isNull() ? std::string() : value.asString();
}

void CommonApiForLua::registerClass() {
    ClassMethodRegistry* registry = ClassMethodRegistry::getInstance();
    registry->registerClass("CommonApiForLua");
    registry->addClassMethod("CommonApiForLua", "getCurVersion", "@",
                             [](const PlatformValue*) { return PlatformValue::string(getCurVersion()); });
}

} // namespace kiln
