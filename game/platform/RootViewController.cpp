#include "platform/RootViewController.h"

#include "core/Director.h"
#include "ConfigParser.h"
#include "platform/Application.h"
#include "platform/GLView.h"
#include "platform/RenderView.h"

namespace kiln {

bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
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
    if (!eaglView || !application) {
        return;
    }
    application->applicationScreenSizeChanged(eaglView->getWidth(), eaglView->getHeight());
}

} // namespace kiln
