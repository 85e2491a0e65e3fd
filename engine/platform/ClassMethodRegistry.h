#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/PlatformException.h"
#include "platform/PlatformValue.h"

namespace kiln {

// The in-house stand-in for the platform's class lookup by name: native
// helper classes register named class methods here, and the script bridge
// can reach these and nothing else.
//
// Selectors follow the platform's naming: a method taking the argument
// dictionary ends with ":" ("login:"), one without arguments does not.
// Return type codes: "" nothing, "@" an object, "c" a boolean byte, "i" an
// int, "f" a float; any other code is carried but not understood by the bridge.
class ClassMethodRegistry {
public:
    using Method = std::function<PlatformValue(const PlatformValue* args)>;

    struct Signature {
        std::string returnType;
        Method method;
    };

    static ClassMethodRegistry* getInstance();
    static void destroyInstance();

    void registerClass(const std::string& className);
    void addClassMethod(const std::string& className, const std::string& selector, const std::string& returnType,
                        const Method& method);
    // Instance methods are never reachable from the bridge; they only make
    // their selector known.
    void addInstanceMethod(const std::string& className, const std::string& selector);
    void removeClass(const std::string& className);

    bool hasClass(const std::string& className) const;
    // Whether any registered class knows a method of that selector.
    bool hasSelector(const std::string& selector) const;
    // The class method of that selector, or null.
    const Signature* classMethodSignature(const std::string& className, const std::string& selector) const;

private:
    struct ClassInfo {
        std::map<std::string, Signature> classMethods;
        std::map<std::string, bool> instanceMethods;
    };

    std::map<std::string, ClassInfo> _classes;
};

} // namespace kiln
