/*
 * Answers the root view controller's orientation questions from the landscape flag in the launch
 * configuration, and reports the view's size to the application after a rotation.
 */
#include "tarn/platform/RootViewController.h"

#include "director/Application.h"
#include "director/Director.h"
#include "director/GLView.h"
#include "director/RenderView.h"
#include "tarn/ConfigParser.h"

namespace kiln {

bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
    // This check and the mask below read the same flag, so the allowed rotations and the supported
    // orientations agree.
    if (ConfigParser::getInstance()->isLanscape()) {
        return orientation == 3 || orientation == 4;
    }
    return orientation == 1 || orientation == 2;
}

int RootViewController::supportedInterfaceOrientations() {
    return ConfigParser::getInstance()->isLanscape() ? 24 : 6;
}

void RootViewController::didRotateFromInterfaceOrientation(int) {
    Director* director = Director::peekInstance();
    GLView* view = director ? director->getOpenGLView() : nullptr;
    RenderView* eaglView = view ? view->getEAGLView() : nullptr;
    Application* application = Application::getInstance();
    // If any link is missing (director, view, render view or application), the report is skipped
    // instead of failing.
    if (!eaglView || !application) {
        return;
    }
    application->applicationScreenSizeChanged(eaglView->getWidth(), eaglView->getHeight());
}

} // namespace kiln
