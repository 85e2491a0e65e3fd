#pragma once

#include <map>
#include <string>
#include <vector>

namespace kiln {

// Wavefront OBJ reader with MTL material libraries: de-duplicated vertices
// and one triangulated shape per object or group.
class ObjLoader {
public:
    struct material_t {
        std::string name;
        float ambient[3];
        float diffuse[3];
        float specular[3];
        float transmittance[3];
        float emission[3];
        float shininess;
        float refraction_index;
        float dissolve;
        int illumination;
        std::string ambient_map;
        std::string diffuse_map;
        std::string specular_map;
        std::string normal_map;
        std::map<std::string, std::string> other_parameters;
    };

    struct shape_t {
        std::string name;
        material_t material;
        std::vector<unsigned short> indices;
    };

    struct shapes_t {
        std::vector<float> positions;
        std::vector<float> normals;
        std::vector<float> texcoords;
        std::vector<shape_t> shapes;

        void reset() {
            positions.clear();
            normals.clear();
            texcoords.clear();
            shapes.clear();
        }
    };

    // Empty on success, otherwise the error. The OBJ file is found through
    // the search paths; material libraries are read from `mtlBasePath` (the
    // OBJ's folder when it is null) and must stay inside it.
    static std::string LoadObj(shapes_t& shapes, const char* fileName,
                               const char* mtlBasePath = nullptr);
};

void InitMaterial(ObjLoader::material_t& material);

// Reads a material library into `materials` (cleared first); empty on
// success, otherwise the error.
std::string LoadMtl(std::map<std::string, ObjLoader::material_t>& materials,
                    const char* fileName, const char* mtlBasePath);

// The text without its trailing CR and LF characters.
std::string trim(const std::string& str);

} // namespace kiln
