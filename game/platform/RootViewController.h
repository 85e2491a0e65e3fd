#pragma once

namespace kiln {

// The root view controller's answers: orientations follow the landscape flag
// of the launch configuration, and a rotation reports the view's new size
// to the application.
class RootViewController {
public:
    // Interface orientations: 1 portrait, 2 upside down, 3 landscape right,
    // 4 landscape left.
    static bool shouldAutorotateToInterfaceOrientation(int orientation);
    // Mask 24 (landscape left and right) or 6 (portrait and upside down).
    static int supportedInterfaceOrientations();
    static bool shouldAutorotate() { return true; }
    static bool prefersStatusBarHidden() { return true; }
    // Passes the view's size to the application, when the director has a view.
    static void didRotateFromInterfaceOrientation(int fromOrientation);
};

} // namespace kiln
