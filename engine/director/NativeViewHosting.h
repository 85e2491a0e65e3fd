#pragma once

namespace kiln {

class NativeViewHost;

// The host the native-view layer reads the director's GL view and platform
// surface through; the director installs it in the layer.
NativeViewHost* directorNativeViewHost();

} // namespace kiln
