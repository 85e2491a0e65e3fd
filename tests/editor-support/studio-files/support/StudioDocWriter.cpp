// The studio tests' writer of JSON-shaped documents in both old forms (JSON
// text and the old binary format), shared with this test program.
#include "editor-support/studio/support/StudioDoc.cpp"
