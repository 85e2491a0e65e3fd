#pragma once

#include <string>

#include <rapidjson/document.h>

#include "extra/filters/filters/Filter.h"

namespace kiln::extension {

// A filter whose shaders and uniforms come from JSON: "vert" and "frag" name
// shader files, "shaderName" the program key; every other member is a
// uniform: a number a float, an array of two to four numbers a vector.
class CustomFilter : public Filter {
public:
    CustomFilter() = default;
    static CustomFilter* create();
    static CustomFilter* create(const std::string& json);
    // Parses the text (strict JSON); builds the program once per filter.
    void setParameter(const char* json);

protected:
    GLProgram* loadShader() override;
    void setUniforms(GLProgram* program) override;

    std::string _vertFile;
    std::string _fragFile;
    rapidjson::Document _json;
    std::string _shaderKey;
};

} // namespace kiln::extension
