/*
 * Checks that fullPathFromRelativePath turns a relative path into its full path when that file
 * exists under the resource root. Any other input comes back unchanged: a missing file, an
 * absolute path, the empty string and a directory with a trailing slash. The root points at a
 * temporary folder during the test and is restored afterwards.
 */
#include "audio/CDUtilities.h"

#include <gtest/gtest.h>

#include "audio/AudioTestSupport.h"
#include "platform/FileUtils.h"

namespace KilnAudio {
namespace {

TEST(CDUtilitiesTest, RelativePathsAreResourcesOfTheApplication) {
    kiln::test::AudioTestFolder folder;
    kiln::FileUtils* fileUtils = kiln::FileUtils::getInstance();
    std::string previousRoot = fileUtils->getResourceRoot();
    fileUtils->setResourceRoot(folder.root);
    std::string hit = folder.tone("sounds/hit.caf", 0.01);
    folder.tone("top.wav", 0.01);
    struct Case {
        std::string given, expected;
    } cases[] = {
        {"sounds/hit.caf", hit},
        {"top.wav", folder.path("top.wav")},
        {"sounds/missing.caf", "sounds/missing.caf"},
        {"/absolute/elsewhere.wav", "/absolute/elsewhere.wav"},
        {"", ""},
        {"sounds/", "sounds/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDUtilities::fullPathFromRelativePath(c.given), c.expected) << c.given;
    }
    fileUtils->setResourceRoot(previousRoot);
}

} // namespace
} // namespace KilnAudio
