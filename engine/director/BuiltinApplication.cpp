/*
 * Builds the built-in application: it fixes the GL context attributes, and on launch reuses the
 * director's GL view or makes a window view before running the built-in scene. Going to the
 * background stops and pauses the director, and returning resumes and restarts it. Each of the two
 * transitions then broadcasts its custom event.
 */
#include "director/BuiltinApplication.h"

#include "core/EventCustom.h"
#include "director/Director.h"
#include "director/GLView.h"
#include "director/GLViewImpl.h"
#include "scene/BuiltinScene.h"
#include "scene/EventDispatcher.h"

namespace kiln {

const char* BuiltinApplication::EVENT_ENTER_BACKGROUND = "APP_ENTER_BACKGROUND_EVENT";
const char* BuiltinApplication::EVENT_ENTER_FOREGROUND = "APP_ENTER_FOREGROUND_EVENT";

void BuiltinApplication::initGLContextAttrs() {
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attrs);
}

bool BuiltinApplication::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    // A view already given to the director is kept. Failing to make a view or the scene answers
    // false, so run() never starts the loop.
    if (!director->getOpenGLView()) {
        GLViewImpl* view = GLViewImpl::create("Tarn");
        if (!view) {
            return false;
        }
        director->setOpenGLView(view);
    }
    BuiltinScene* scene = BuiltinScene::create();
    if (!scene) {
        return false;
    }
    director->runWithScene(scene);
    return true;
}

void BuiltinApplication::applicationDidEnterBackground() {
    Director* director = Director::getInstance();
    director->stopAnimation();
    // The event goes out after the pause, so listeners see the director already stopped.
    director->pause();
    EventCustom event(EVENT_ENTER_BACKGROUND);
    director->getEventDispatcher()->dispatchEvent(&event);
}

void BuiltinApplication::applicationWillEnterForeground() {
    Director* director = Director::getInstance();
    director->resume();
    director->startAnimation();
    EventCustom event(EVENT_ENTER_FOREGROUND);
    director->getEventDispatcher()->dispatchEvent(&event);
}

} // namespace kiln
