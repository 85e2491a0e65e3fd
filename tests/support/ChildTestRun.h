#pragma once

#include <string>

namespace kiln::test {

// How a test run in a child process ended.
enum class ChildTestEnd { Passed, Failed, TimedOut };

// Runs this test program again, in a child process, with only the tests that
// `filter` names (a gtest filter) and `flag`=1 added to its environment, and
// waits at most `limitSeconds` for it; a child still running then is killed.
// For cases whose fault is a walk that never ends: the child test, skipped
// unless `flag` is set, runs them, and its own failures show in its output.
ChildTestEnd runTestInChild(const std::string& filter, const std::string& flag, int limitSeconds);

} // namespace kiln::test
