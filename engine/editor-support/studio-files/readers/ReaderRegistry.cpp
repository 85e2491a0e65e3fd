/*
 * Registers the base widget readers with the object factory and maps each of those reader names to
 * the function that verifies its options table. The names compared are the class names that the
 * reader macro registers each type under.
 */
#include "editor-support/studio-files/readers/ReaderRegistry.h"

#include "core/ObjectFactory.h"
#include "editor-support/studio-files/readers/ButtonReader.h"
#include "editor-support/studio-files/readers/CheckBoxReader.h"
#include "editor-support/studio-files/readers/ImageViewReader.h"
#include "editor-support/studio-files/readers/LoadingBarReader.h"
#include "editor-support/studio-files/readers/SliderReader.h"
#include "editor-support/studio-files/readers/WidgetReader.h"

namespace kilnstudio {

namespace {

// Wraps the WidgetOptions template in a plain function so its address can be returned as an
// OptionsVerifier, like the readers' static verifyOptions.
bool verifyWidgetOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table) {
    return verifyOptionsTable<flatbuffers::WidgetOptions>(data, size, table);
}

} // namespace

void registerWidgetReaders() {
    kiln::ObjectFactory* factory = kiln::ObjectFactory::getInstance();
    // Without a factory instance, nothing is registered.
    if (!factory) {
        return;
    }
    factory->registerType(WidgetReader::__Type);
    factory->registerType(ButtonReader::__Type);
    factory->registerType(CheckBoxReader::__Type);
    factory->registerType(ImageViewReader::__Type);
    factory->registerType(LoadingBarReader::__Type);
    factory->registerType(SliderReader::__Type);
}

OptionsVerifier widgetReaderOptionsVerifier(const std::string& readerName) {
    // Names are compared exactly; "sliderreader", for example, gives null.
    if (readerName == "WidgetReader") {
        return &verifyWidgetOptions;
    }
    if (readerName == "ButtonReader") {
        return &ButtonReader::verifyOptions;
    }
    if (readerName == "CheckBoxReader") {
        return &CheckBoxReader::verifyOptions;
    }
    if (readerName == "ImageViewReader") {
        return &ImageViewReader::verifyOptions;
    }
    if (readerName == "LoadingBarReader") {
        return &LoadingBarReader::verifyOptions;
    }
    if (readerName == "SliderReader") {
        return &SliderReader::verifyOptions;
    }
    return nullptr;
}

} // namespace kilnstudio
