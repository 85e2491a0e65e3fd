/*
 * Fills the object factory with a name-to-constructor pair for each widget class, so that a widget
 * can be made from its class name alone. A fixed table pairs every name with that class's
 * createInstance function, and each pair is handed to the factory through a registration record.
 */
#include "ui/WidgetFactory.h"

#include "core/ObjectFactory.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/TextField.h"

namespace kiln::ui {

void registerWidgetClasses() {
    struct Entry {
        const char* name;
        ObjectFactory::Instance create;
    };
    // Static, so the table is built once and shared by every call; the names are all distinct, so
    // the factory's keep-the-first rule never drops one of them.
    static const Entry entries[] = {
        {"Layout", &Layout::createInstance},         {"ScrollView", &ScrollView::createInstance},
        {"ListView", &ListView::createInstance},     {"PageView", &PageView::createInstance},
        {"Text", &Text::createInstance},             {"TextBMFont", &TextBMFont::createInstance},
        {"TextAtlas", &TextAtlas::createInstance},   {"ImageView", &ImageView::createInstance},
        {"LoadingBar", &LoadingBar::createInstance}, {"Button", &Button::createInstance},
        {"CheckBox", &CheckBox::createInstance},     {"Slider", &Slider::createInstance},
        {"TextField", &TextField::createInstance},   {"Widget", &Widget::createInstance},
    };
    // A record registers itself; the factory keeps the first of each name.
    for (const Entry& entry : entries) {
        ObjectFactory::TInfo record(entry.name, entry.create);
    }
}

} // namespace kiln::ui
