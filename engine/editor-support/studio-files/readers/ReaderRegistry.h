#pragma once

#include <string>

#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"

namespace kilnstudio {

// Registers the base widget readers ("WidgetReader", "ButtonReader",
// "ImageViewReader", "CheckBoxReader", "LoadingBarReader", "SliderReader")
// with the object factory. Drivers call it once before they look readers up
// by name (each other reader family has a function of its own); calling it
// again changes nothing, since the first registration of a name stays.
void registerWidgetReaders();

// The options-table check of one of those readers by its registered name
// (WidgetReader's table is a WidgetOptions), or null for another name.
OptionsVerifier widgetReaderOptionsVerifier(const std::string& readerName);

} // namespace kilnstudio
