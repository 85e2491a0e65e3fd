/*
 * Tests the OBJ and MTL parsers and Bundle3D::loadObj's conversion of their output. parse writes
 * the text to model.obj in a temp folder and calls ObjLoader::LoadObj, whose string result is
 * empty on success and an error message otherwise. The shapes_t it fills holds positions, normals
 * and texcoords shared by all shapes, and each shape keeps its name, its material and its indices
 * into them. The cases cover face fanning, corner reuse, groups and materials, separators and line
 * ends, library paths and broken input.
 */
#include <gtest/gtest.h>

#include <string>

#include "3d/Bundle3D.h"
#include "3d/ObjLoader.h"
#include "ModelFixtures.h"

namespace kiln {
namespace {

using test3d::TempFolder;

class ObjLoaderTest : public ::testing::Test {
protected:
    // The file name is fixed, so a relative mtllib resolves against the temp folder where the
    // tests write their libraries.
    std::string parse(const std::string& obj, ObjLoader::shapes_t& shapes) {
        const std::string path = folder.file("model.obj");
        test3d::writeText(path, obj);
        return ObjLoader::LoadObj(shapes, path.c_str());
    }

    TempFolder folder;
};

TEST_F(ObjLoaderTest, FacesAreFannedAndCornersSharedThroughTheCache) {
    struct Case {
        const char* label;
        const char* obj;
        std::vector<unsigned short> indices;
        size_t positions;  // floats emitted
        size_t shapes;
    };
    // Four positions; the cases add only face and group lines after them.
    const char* const quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    // "f 1 2 3 4" fans into (0, 1, 2) and (0, 2, 3), with four corners of 3 floats, 12 in all. "-3
    // -2 -1" counts back from the fourth position, and only used corners are emitted, renumbered
    // from 0, giving 9 floats. Across groups, corners 1 and 3 come from the cache, so only corner
    // 4 is new. A two-corner face is skipped without an error.
    const Case cases[] = {
        {"quad fan", "f 1 2 3 4\n", {0, 1, 2, 0, 2, 3}, 12, 1},
        {"negative corners", "f -3 -2 -1\n", {0, 1, 2}, 9, 1},
        {"shared corner across groups", "g a\nf 1 2 3\ng b\nf 1 3 4\n", {0, 1, 2}, 12, 2},
        {"too few corners dropped", "f 1 2\nf 1 2 3\n", {0, 1, 2}, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ObjLoader::shapes_t shapes;
        ASSERT_EQ(parse(std::string(quad) + c.obj, shapes), "");
        ASSERT_EQ(shapes.shapes.size(), c.shapes);
        EXPECT_EQ(shapes.shapes[0].indices, c.indices);
        EXPECT_EQ(shapes.positions.size(), c.positions);
    }
    // 1/1/1 twice is one vertex; 1/2/1 is another with the same position.
    ObjLoader::shapes_t shapes;
    // The second face repeats 1/1/1 and 3/1/1, which get indices 0 and 2 again, while 1/2/1
    // differs in its texcoord and becomes vertex 3. Four vertices give 12 position floats, 12
    // normal floats and 8 texcoord floats, the last of which is the v of "vt 1 1".
    ASSERT_EQ(parse(std::string(quad) + "vt 0 0\nvt 1 1\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\nf 1/1/1 3/1/1 1/2/1\n", shapes), "");
    EXPECT_EQ(shapes.shapes[0].indices, (std::vector<unsigned short>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(shapes.positions.size(), 12u);
    EXPECT_EQ(shapes.normals.size(), 12u);
    EXPECT_EQ(shapes.texcoords.size(), 8u);
    EXPECT_FLOAT_EQ(shapes.texcoords[7], 1.0f);
}

TEST_F(ObjLoaderTest, GroupsNamesAndMaterials) {
    // The lone "Ka 0.5" before any newmtl goes to the material with the empty name and sets only
    // its first component. The "\r\n" after tex.png must not end up in the file name, an unknown
    // key keeps the rest of its line, and the second "newmtl red" does not replace the first.
    test3d::writeText(folder.file("lib.mtl"),
                      "Ka 0.5\nnewmtl red\nKd 1 0 0\nmap_Kd tex.png\r\nNs 7\nillum 2\nd 0.25\n"
                      "newmtl blue\nmap_Kd blue.png\nsharpness 4 extra\nnewmtl red\nKd 0 0 1\n");
    ObjLoader::shapes_t shapes;
    // "g left arm" names the shape by its first word only, and "usemtl none" names no library
    // material, so the material is cleared.
    ASSERT_EQ(parse("mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\n"
                    "f 1 2 3\n"                           // no group line: the empty name
                    "g left arm\nusemtl blue\nusemtl red\nf 1 2 3\n"
                    "g \nusemtl none\nf 1 2 3\n",
                    shapes),
              "");
    ASSERT_EQ(shapes.shapes.size(), 3u);
    EXPECT_EQ(shapes.shapes[0].name, "");
    EXPECT_EQ(shapes.shapes[1].name, "left");
    EXPECT_EQ(shapes.shapes[1].material.name, "red");  // the last usemtl counts
    EXPECT_EQ(shapes.shapes[1].material.diffuse_map, "tex.png");
    EXPECT_FLOAT_EQ(shapes.shapes[1].material.diffuse[0], 1.0f);  // the first "red" stays
    EXPECT_FLOAT_EQ(shapes.shapes[1].material.shininess, 7.0f);
    EXPECT_EQ(shapes.shapes[1].material.illumination, 2);
    EXPECT_FLOAT_EQ(shapes.shapes[1].material.dissolve, 0.25f);
    EXPECT_EQ(shapes.shapes[2].name, "");
    EXPECT_EQ(shapes.shapes[2].material.name, "");  // unknown material resets

    std::map<std::string, ObjLoader::material_t> materials;
    // LoadMtl takes the library name and the folder as separate arguments, with the folder ending
    // in a slash.
    ASSERT_EQ(LoadMtl(materials, "lib.mtl", (folder.path() + "/").c_str()), "");
    EXPECT_FLOAT_EQ(materials[""].ambient[0], 0.5f);  // the material before "newmtl"
    EXPECT_FLOAT_EQ(materials[""].ambient[1], 0.0f);
    EXPECT_EQ(materials["blue"].other_parameters["sharpness"], "4 extra");
}

// Exporters align their columns with runs of blanks and may end lines with
// CRLF: every number is read once, whatever the separators.
TEST_F(ObjLoaderTest, NumbersAfterRunsOfBlanksAndCrlfLineEnds) {
    struct Case {
        const char* label;
        const char* eol;
        const char* gap;
    };
    const Case cases[] = {
        {"two spaces, LF", "\n", "  "},
        {"aligned columns, CRLF", "\r\n", "   "},
        {"tabs, CRLF", "\r\n", "\t"},
        {"space and tab", "\n", " \t "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string g = c.gap;
        const std::string e = c.eol;
        // The gap separates every key from its values and each value from the next, so every
        // number is read after a run of blanks; the face line also ends with a gap before the line
        // end.
        test3d::writeText(folder.file("aligned.mtl"),
                          "newmtl" + g + "paint" + e + "Ns" + g + "96.078431" + e + "Kd" + g + "0.800000" + g +
                              "0.250000" + g + "0.125000" + e + "illum" + g + "2" + e + "map_Kd" + g + "paint.png" + e);
        ObjLoader::shapes_t shapes;
        ASSERT_EQ(parse("mtllib aligned.mtl" + e + "v" + g + "1.000000" + g + "-1.000000" + g + "2.500000" + e +
                            "v" + g + "-3.000000" + g + "4.000000" + g + "-5.000000" + e + "v" + g + "6" + g + "7" +
                            g + "8" + e + "vt" + g + "0.250000" + g + "0.750000" + e + "vn" + g + "0.0000" + g +
                            "-1.0000" + g + "0.0000" + e + "usemtl paint" + e + "f" + g + "1/1/1" + g + "2/1/1" + g +
                            "3/1/1" + g + e,
                        shapes),
                  "");
        // Each corner repeats the single texcoord and normal, so those arrays hold three copies.
        EXPECT_EQ(shapes.positions, (std::vector<float>{1, -1, 2.5f, -3, 4, -5, 6, 7, 8}));
        EXPECT_EQ(shapes.texcoords, (std::vector<float>{0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f}));
        EXPECT_EQ(shapes.normals, (std::vector<float>{0, -1, 0, 0, -1, 0, 0, -1, 0}));
        ASSERT_EQ(shapes.shapes.size(), 1u);
        const ObjLoader::material_t& material = shapes.shapes[0].material;
        EXPECT_EQ(material.name, "paint");
        EXPECT_FLOAT_EQ(material.diffuse[0], 0.8f);
        EXPECT_FLOAT_EQ(material.diffuse[1], 0.25f);
        EXPECT_FLOAT_EQ(material.diffuse[2], 0.125f);
        EXPECT_FLOAT_EQ(material.shininess, 96.078431f);
        EXPECT_EQ(material.illumination, 2);
        EXPECT_EQ(material.diffuse_map, "paint.png");
    }
}

TEST_F(ObjLoaderTest, BundleTurnsShapesIntoPartsMaterialsAndNodes) {
    test3d::writeText(folder.file("lib.mtl"), "newmtl a\nmap_Kd a.png\nnewmtl b\nmap_Kd b.png\n");
    const std::string path = folder.file("model.obj");
    test3d::writeText(path, "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n"
                            "g first\nusemtl a\nf 1/1/1 2/1/1 3/1/1\ng second\nusemtl b\nf 1/1/1 3/1/1 4/1/1\n");
    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    ASSERT_TRUE(Bundle3D::loadObj(meshes, materials, nodes, path));
    ASSERT_EQ(meshes.meshes.size(), 1u);
    const MeshData& mesh = *meshes.meshes[0];
    // Three attributes and 8 floats per vertex for four distinct corners, because the second face
    // reuses corners 1 and 3 from the first.
    ASSERT_EQ(mesh.attributes.size(), 3u);
    EXPECT_EQ(mesh.attributes[1].attribute, 6);
    EXPECT_EQ(mesh.attributes[2].attribute, 2);
    EXPECT_EQ(mesh.vertices.size(), 4u * 8u);
    // Parts and materials are named by their index, while nodes keep the group names and link to
    // parts through meshPartId.
    EXPECT_EQ(mesh.partIds, (std::vector<std::string>{"0", "1"}));
    // The second part covers corners 1, 3 and 4, whose smallest coordinates are at the origin.
    EXPECT_EQ(mesh.partBoxes[1]._min, Vec3(0, 0, 0));
    ASSERT_EQ(materials.materials.size(), 2u);
    EXPECT_EQ(materials.materials[1].id, "1");
    // The texture file name is joined to the model's folder, and its wrapping is clamp to edge.
    EXPECT_EQ(materials.materials[1].textures[0].filename, folder.file("b.png"));
    EXPECT_EQ(materials.materials[1].textures[0].wrapModeU, static_cast<GLenum>(GL_CLAMP_TO_EDGE));
    ASSERT_EQ(nodes.nodes.size(), 2u);
    EXPECT_EQ(nodes.nodes[1]->id, "second");
    EXPECT_EQ(nodes.nodes[1]->modelParts[0]->meshPartId, "1");
}

// The library is read next to the OBJ file and must stay in its folder; a
// missing one keeps the faces read so far; long lines are read whole.
TEST_F(ObjLoaderTest, LibraryPathsAndLongLines) {
    test3d::writeText(folder.file("lib.mtl"), "newmtl m\nmap_Kd m.png\n");
    const std::string corners = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";
    struct Case {
        const char* label;
        std::string obj;
        size_t triangles;
        std::string material;
    };
    // Libraries above the model's folder and absolute paths are refused, which leaves the material
    // empty while the faces still load. A library missing after the first face keeps both faces in
    // one shape, and a 20000-character comment line is skipped whole without losing the face after
    // it.
    const Case cases[] = {
        {"library beside the model", "mtllib lib.mtl\n" + corners + "usemtl m\nf 1 2 3\n", 1, "m"},
        {"escaping library refused", "mtllib ../lib.mtl\n" + corners + "usemtl m\nf 1 2 3\n", 1, ""},
        {"absolute library refused", "mtllib /etc/passwd\n" + corners + "f 1 2 3\n", 1, ""},
        {"missing library keeps faces", corners + "f 1 2 3\nmtllib none.mtl\nf 1 3 2\n", 2, ""},
        {"long comment line", corners + "# " + std::string(20000, 'x') + "\nf 1 2 3\n", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ObjLoader::shapes_t shapes;
        test3d::LogCapture log;
        ASSERT_EQ(parse(c.obj, shapes), "");
        ASSERT_EQ(shapes.shapes.size(), 1u);
        EXPECT_EQ(shapes.shapes[0].indices.size(), c.triangles * 3);
        EXPECT_EQ(shapes.shapes[0].material.name, c.material);
    }
}

TEST_F(ObjLoaderTest, BrokenFilesGiveAnError) {
    struct Case {
        const char* label;
        std::string obj;
    };
    // In the first file the face names positions 2 and 3 when only one is read. "1//1" names a
    // normal when none exists, the third file gives normals to one face but not the next, letters
    // are not indices, and an empty file has no content at all.
    const Case cases[] = {
        {"corner without position", "v 0 0 0\nf 1 2 3\n"},
        {"normal index past the normals", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//1 2//1 3//1\n"},
        {"some corners with normals, some without",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\nf 1 2 3\n"},
        {"not a number", "v 0 0 0\nf a b c\n"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ObjLoader::shapes_t shapes;
        EXPECT_NE(parse(c.obj, shapes), "");
        // A failed parse leaves no shapes behind, not even those read before the error.
        EXPECT_TRUE(shapes.shapes.empty());
    }
    ObjLoader::shapes_t shapes;
    // rfind with position 0 can only match at the start, so this checks that the message begins
    // with "Cannot open file [".
    EXPECT_EQ(ObjLoader::LoadObj(shapes, "/no/such.obj").rfind("Cannot open file [", 0), 0u);
}

} // namespace
} // namespace kiln
