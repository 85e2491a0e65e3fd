#include "editor-support/studio-files/readers/ReaderRegistry.h"

#include "core/ObjectFactory.h"
#include "editor-support/studio-files/readers/WidgetReader.h"

namespace kilnstudio {

void registerWidgetReaders() {
    kiln::ObjectFactory* factory = kiln::ObjectFactory::getInstance();
    if (!factory) {
        return;
    }
    factory->registerType(WidgetReader::__Type);
}

} // namespace kilnstudio
