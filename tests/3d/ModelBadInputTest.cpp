// Truncated and byte-flipped model files give false or null and a log line,
// never a crash or a read past the data (run under the sanitizers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3d/Bundle3D.h"
#include "ModelFixtures.h"

namespace kiln {
namespace {

using test3d::TempFolder;

// Loads the file and asks for everything; answers whether all of it loaded.
bool loadEverything(const std::string& path) {
    // Dropping the singleton before getInstance makes each call start from a new instance rather
    // than one still holding the previous file.
    Bundle3D::destroyInstance();
    Bundle3D* bundle = Bundle3D::getInstance();
    if (!bundle->load(path)) {
        return false;
    }
    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    SkinData skin;
    Animation3DData animation;
    // Each loader runs before "&& ok" is evaluated, so a failed section never skips the later ones
    // and every reader meets the damaged bytes.
    bool ok = bundle->loadMeshDatas(meshes);
    ok = bundle->loadMaterials(materials) && ok;
    ok = bundle->loadNodes(nodes) && ok;
    // Its result stays out of ok, so the skin read is run only to see that it does not crash.
    bundle->loadSkinData("", &skin);
    ok = bundle->loadAnimationData("walk", &animation) && ok;
    // Whatever loaded must be self-consistent: every index names a vertex.
    for (const MeshData* mesh : meshes.meshes) {
        const size_t vertexCount = mesh->getVertexCount();
        for (const auto& part : mesh->partIndices) {
            for (unsigned short index : part) {
                EXPECT_LT(index, vertexCount);
            }
        }
    }
    return ok;
}

class ModelBadInputTest : public ::testing::Test {
protected:
    // Destroying the singleton after each test keeps the last loaded file from reaching other
    // tests.
    void TearDown() override { Bundle3D::destroyInstance(); }
    TempFolder folder;
};

TEST_F(ModelBadInputTest, TruncatedBinaryFilesFailWithALogLine) {
    const std::string path = folder.file("cut.c3b");
    // Minors 1 to 5 of major 0 cover the five 0.x layouts sampleC3b writes, from the old mesh and
    // skin form to the one with the "walkanimation" section id.
    for (uint8_t minor : {1, 2, 3, 4, 5}) {
        const std::vector<uint8_t> whole = test3d::sampleC3b(0, minor);
        // Lengths run from 0, an empty file, to one byte short of the whole, so every prefix is
        // tried: a file of n bytes gives n cuts.
        for (size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE("0." + std::to_string(minor) + " cut at " + std::to_string(length));
            test3d::writeBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + length));
            // A new capture for each cut, so the count below sees only this load's lines.
            test3d::LogCapture log;
            // The animation section comes last: any cut loses part of it.
            EXPECT_FALSE(loadEverything(path));
            EXPECT_GT(log.lines().size(), 0u);
        }
        // Loading the uncut bytes afterwards shows that the failures come from the cut and not
        // from the sample itself.
        test3d::writeBytes(path, whole);
        EXPECT_TRUE(loadEverything(path));
    }
}

// No result is checked here: a pass means no crash and, inside loadEverything, no index past the
// vertices.
TEST_F(ModelBadInputTest, ByteFlippedBinaryFilesNeverCrash) {
    const std::string path = folder.file("flip.c3b");
    // 0.2 is the old mesh layout, 0.3 the newer one without key flags, and 0.5 the one with flags
    // and the "walkanimation" id.
    for (uint8_t minor : {2, 3, 5}) {
        const std::vector<uint8_t> whole = test3d::sampleC3b(0, minor);
        for (size_t at = 0; at < whole.size(); ++at) {
            // 0xFF inverts the whole byte, 0x80 only its top bit and 0x01 only its lowest, so
            // counts and lengths become far too large or off by a little.
            for (uint8_t mask : {0xFF, 0x80, 0x01}) {
                std::vector<uint8_t> bytes = whole;
                bytes[at] ^= mask;
                test3d::writeBytes(path, bytes);
                loadEverything(path);
            }
        }
    }
}

TEST_F(ModelBadInputTest, BrokenTextFilesNeverCrash) {
    const std::string path = folder.file("broken.c3t");
    for (const char* version : {"1.2", "0.2", "0.1", "0.3"}) {
        const std::string whole = test3d::sampleC3t(version);
        // Prefixes grow in steps of 7 characters from the empty text, so the cuts land inside
        // keys, numbers and strings; the whole text is never among them.
        for (size_t length = 0; length < whole.size(); length += 7) {
            test3d::writeText(path, whole.substr(0, length));
            test3d::LogCapture log;
            EXPECT_FALSE(loadEverything(path));
            EXPECT_GT(log.lines().size(), 0u);
        }
        // Replacing characters breaks keys, types and values.
        for (size_t at = 0; at < whole.size(); at += 3) {
            // Every third character in turn becomes a quote, a digit, a bracket, a brace or a
            // minus sign; the results are not checked.
            for (char c : {'"', '1', '[', '}', '-'}) {
                std::string text = whole;
                text[at] = c;
                test3d::writeText(path, text);
                loadEverything(path);
            }
        }
    }
}

TEST_F(ModelBadInputTest, BrokenObjFilesNeverCrash) {
    const std::string path = folder.file("broken.obj");
    const std::string whole =
        "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\n"
        "g a\nusemtl m\nf 1/1/1 2/2/1 3/1/1 4/2/1\no b\nf -1/-1/-1 -2/-2/-1 -3/-1/-1\n";
    // The library named by "mtllib" sits beside the model, so its material lines are parsed as
    // well.
    test3d::writeText(folder.file("lib.mtl"), "newmtl m\nKd 1 1 1\nmap_Kd m.png\n");
    // Length goes up to the full size. '\0' means plain truncation at length, and each other
    // character replaces the one at length, so at the full size the text is whole.
    for (size_t length = 0; length <= whole.size(); ++length) {
        for (char c : {'\0', '/', '-', '9', ' '}) {
            std::string text = whole.substr(0, length);
            if (c != '\0' && length < whole.size()) {
                text += c;
                text += whole.substr(length + 1);
            }
            test3d::writeText(path, text);
            MeshDatas meshes;
            MaterialDatas materials;
            NodeDatas nodes;
            // Indices are checked only when loading succeeds, and a success is read as yielding at
            // least one mesh at meshes[0].
            if (Bundle3D::loadObj(meshes, materials, nodes, path)) {
                const MeshData& mesh = *meshes.meshes[0];
                const size_t vertexCount = mesh.getVertexCount();
                for (const auto& part : mesh.partIndices) {
                    for (unsigned short index : part) {
                        EXPECT_LT(index, vertexCount);
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace kiln
