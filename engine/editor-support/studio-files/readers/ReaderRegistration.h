#pragma once

#include <new>

#include "core/ObjectFactory.h"

// The shared pattern of every reader class: one instance, made on first use
// and never destroyed, handed out by the object factory under the class's own
// name. The class declares it inside its body, its source file defines it.
//
//   class ButtonReader : public WidgetReader {
//       KILN_STUDIO_READER_DECLARE(ButtonReader)
//   public: ...
//   };
//   KILN_STUDIO_READER_DEFINE(ButtonReader)   // in ButtonReader.cpp, namespace kilnstudio
//
// Registration happens when the source file's static initialisers run; since
// the area is a static library, each family also has an explicit registration
// function (registerWidgetReaders, ...) that drivers call before looking
// readers up, so no reader is lost to the linker.
#define KILN_STUDIO_READER_DECLARE(ClassName)                                                      \
public:                                                                                            \
    static ClassName* getInstance();                                                               \
    static kiln::Ref* createInstance();                                                            \
    static kiln::ObjectFactory::TInfo __Type;                                                      \
                                                                                                   \
private:

#define KILN_STUDIO_READER_DEFINE(ClassName)                                                       \
    namespace {                                                                                    \
    ClassName* s_sharedReaderOf##ClassName = nullptr;                                              \
    }                                                                                              \
    ClassName* ClassName::getInstance() {                                                          \
        if (!s_sharedReaderOf##ClassName) {                                                        \
            s_sharedReaderOf##ClassName = new (std::nothrow) ClassName();                          \
        }                                                                                          \
        return s_sharedReaderOf##ClassName;                                                        \
    }                                                                                              \
    kiln::Ref* ClassName::createInstance() { return getInstance(); }                               \
    kiln::ObjectFactory::TInfo ClassName::__Type(#ClassName, &ClassName::createInstance);
