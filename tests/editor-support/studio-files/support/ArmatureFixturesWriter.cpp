// The studio tests' armature export writers (JSON, binary, sprite sheets),
// shared with this test program.
#include "editor-support/studio/support/ArmatureFixtures.cpp"
