/*
 * Registers the eight text and container readers with the object factory, and maps each reader's
 * registered name to the verifyOptionsTable instantiation for its options table. The two functions
 * share only the list of reader names, and registration does not need to run before a verifier is
 * looked up.
 */
#include "editor-support/studio-files/readers/ContainerReaderRegistry.h"

#include "ContainerReaderOptions_generated.h"
#include "core/ObjectFactory.h"
#include "editor-support/studio-files/readers/LayoutReader.h"
#include "editor-support/studio-files/readers/ListViewReader.h"
#include "editor-support/studio-files/readers/PageViewReader.h"
#include "editor-support/studio-files/readers/ScrollViewReader.h"
#include "editor-support/studio-files/readers/TextAtlasReader.h"
#include "editor-support/studio-files/readers/TextBMFontReader.h"
#include "editor-support/studio-files/readers/TextFieldReader.h"
#include "editor-support/studio-files/readers/TextReader.h"

namespace kilnstudio {

void registerContainerReaders() {
    kiln::ObjectFactory* factory = kiln::ObjectFactory::getInstance();
    // Without a factory, nothing is registered and no error is reported.
    if (!factory) {
        return;
    }
    factory->registerType(TextReader::__Type);
    factory->registerType(TextAtlasReader::__Type);
    factory->registerType(TextBMFontReader::__Type);
    factory->registerType(TextFieldReader::__Type);
    factory->registerType(LayoutReader::__Type);
    factory->registerType(ScrollViewReader::__Type);
    factory->registerType(PageViewReader::__Type);
    factory->registerType(ListViewReader::__Type);
}

OptionsVerifier containerReaderOptionsVerifier(const std::string& readerName) {
    // The table is built once; LayoutReader's entry checks PanelOptions, and every other entry's
    // table is named after its reader.
    static const struct {
        const char* reader;
        OptionsVerifier verify;
    } kVerifiers[] = {
        {"TextReader", &verifyOptionsTable<flatbuffers::TextOptions>},
        {"TextAtlasReader", &verifyOptionsTable<flatbuffers::TextAtlasOptions>},
        {"TextBMFontReader", &verifyOptionsTable<flatbuffers::TextBMFontOptions>},
        {"TextFieldReader", &verifyOptionsTable<flatbuffers::TextFieldOptions>},
        {"LayoutReader", &verifyOptionsTable<flatbuffers::PanelOptions>},
        {"ScrollViewReader", &verifyOptionsTable<flatbuffers::ScrollViewOptions>},
        {"PageViewReader", &verifyOptionsTable<flatbuffers::PageViewOptions>},
        {"ListViewReader", &verifyOptionsTable<flatbuffers::ListViewOptions>},
    };
    // A linear, case-sensitive search on exact names, so "textreader" matches nothing.
    for (const auto& entry : kVerifiers) {
        if (readerName == entry.reader) {
            return entry.verify;
        }
    }
    // An unknown name gives null, and the caller must check for it before calling the verifier.
    return nullptr;
}

} // namespace kilnstudio
