// The armature export writers of the studio tests, shared with this test program.
#include "editor-support/studio/support/ArmatureFixtures.cpp"
