#include "director/DisplayLinkDirector.h"

#include "core/ScriptCallScope.h"
#include "director/Application.h"

namespace kiln {

void DisplayLinkDirector::mainLoop() {
    if (_endingRun) {
        // Called by a handler or finalizer while the run ends: the end goes
        // on around it, and frees this director in its own turn.
        return;
    }
    if (_purgeDirectorInNextLoop) {
        if (ScriptCallScope::active()) {
            // A script ended the director and runs its loop: the script
            // state cannot close, nor this director go, under the script's
            // call. The next loop from outside the scripts ends it.
            return;
        }
        _purgeDirectorInNextLoop = false;
        // The one ordered end, whoever drives the loop; it releases this
        // director.
        endRun();
        return;
    }
    if (_invalid) {
        return;
    }
    drawScene();
    releaseFrameObjects();
}

void DisplayLinkDirector::startAnimation() {
    _invalid = false;
    // Without an application object (tests, tools) there is no link to restart.
    if (Application* app = Application::getInstance()) {
        app->setAnimationInterval(_animationInterval);
    }
}

void DisplayLinkDirector::stopAnimation() {
    _invalid = true;
}

void DisplayLinkDirector::setAnimationInterval(double interval) {
    _animationInterval = interval;
    if (!_invalid) {
        stopAnimation();
        startAnimation();
    }
}

} // namespace kiln
