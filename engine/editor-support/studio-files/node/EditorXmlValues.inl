#pragma once

#include <cstring>

#include <tinyxml2.h>

namespace kilnstudio {
namespace editorxml {

template <typename AfterEach>
FileDataRef scanFileData(const tinyxml2::XMLElement* objectData, AfterEach&& afterEach) {
    FileDataRef ref;
    if (objectData == nullptr) {
        return ref;
    }
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "FileData") != 0) {
            continue;
        }
        ref.found = true;
        for (const tinyxml2::XMLAttribute* a = child->FirstAttribute(); a != nullptr; a = a->Next()) {
            if (std::strcmp(a->Name(), "Path") == 0) {
                ref.path = a->Value();
            } else if (std::strcmp(a->Name(), "Type") == 0) {
                ref.type = a->Value();
                ref.hasType = true;
            } else if (std::strcmp(a->Name(), "Plist") == 0) {
                ref.plist = a->Value();
            }
        }
        afterEach(ref);
    }
    return ref;
}

} // namespace editorxml
} // namespace kilnstudio
