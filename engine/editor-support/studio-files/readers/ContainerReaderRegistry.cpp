#include "editor-support/studio-files/readers/ContainerReaderRegistry.h"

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

} // namespace kilnstudio
