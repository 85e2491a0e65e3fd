#pragma once

namespace kilnstudio {

// Registers the text and container readers ("TextReader", "TextAtlasReader",
// "TextBMFontReader", "TextFieldReader", "LayoutReader", "ScrollViewReader",
// "PageViewReader", "ListViewReader") with the object factory. Drivers call
// it once before they look readers up by name; calling it again changes
// nothing.
void registerContainerReaders();

} // namespace kilnstudio
