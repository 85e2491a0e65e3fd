// Preloaded into tarn by tests: the program stops itself at its very end,
// once it has done everything but exit (its last save, its teardown, its
// static destructors), so that a test can deliver the signals that land
// there, as a late signal of a quit does, and then let it go on.
#include <signal.h>

__attribute__((destructor)) static void stopAtExit() {
    raise(SIGSTOP);
}
