// The JSON/binary document writer of the studio tests, shared with this test
// program (it lives in the studio tests' support folder).
#include "editor-support/studio/support/StudioDoc.cpp"
