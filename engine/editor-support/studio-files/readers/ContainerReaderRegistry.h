#pragma once

#include <string>

#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"

namespace kilnstudio {

// Registers the text and container readers ("TextReader", "TextAtlasReader",
// "TextBMFontReader", "TextFieldReader", "LayoutReader", "ScrollViewReader",
// "PageViewReader", "ListViewReader") with the object factory. Drivers call
// it once before they look readers up by name; calling it again changes
// nothing.
void registerContainerReaders();

// The options-table check of one of those readers by its registered name
// (TextOptions for "TextReader", PanelOptions for "LayoutReader" and so on),
// or null for another name. Drivers verify a node's table with it before the
// reader reads the table.
OptionsVerifier containerReaderOptionsVerifier(const std::string& readerName);

} // namespace kilnstudio
