#pragma once

namespace kiln::ui {

// Registers the widget class names ("Layout", "ScrollView", "ListView",
// "PageView", "Text", "TextBMFont", "TextAtlas", "ImageView", "LoadingBar",
// "Button", "CheckBox", "Slider", "TextField") with the object factory, so
// that editor readers create widgets by name. Called once at start-up; a
// second call changes nothing.
void registerWidgetClasses();

} // namespace kiln::ui
