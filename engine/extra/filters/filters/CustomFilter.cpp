/*
 * Implements a filter configured by a JSON object. setParameter keeps the parsed document, takes
 * the shader files and cache key from its string members, then builds the program; loadShader
 * reads the files. setUniforms later walks the same document and writes each remaining member as a
 * float or vector uniform. The document must therefore be parsed before the filter is attached, or
 * loadShader finds no fragment text and no program is built.
 */
#include "extra/filters/filters/CustomFilter.h"

#include <cstring>

#include "core/JsonParsing.h"
#include "platform/FileUtils.h"
#include "core/math/KilnMath.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/shaders/BuiltinShaders.h"

namespace kiln::extension {
namespace {

// Members consumed by setParameter; setUniforms skips them whatever their type, so "vert": 5 is
// never sent as a uniform.
bool isReserved(const char* name) {
    return std::strcmp(name, "vert") == 0 || std::strcmp(name, "frag") == 0 || std::strcmp(name, "shaderName") == 0;
}

std::string readShader(const std::string& name) {
    FileUtils* files = FileUtils::getInstance();
    return files->getStringFromFile(files->fullPathForFilename(name));
}

} // namespace

CustomFilter* CustomFilter::create() {
    return createFilter<CustomFilter>();
}

CustomFilter* CustomFilter::create(const std::string& json) {
    CustomFilter* filter = create();
    if (filter) {
        filter->setParameter(json.c_str());
    }
    return filter;
}

void CustomFilter::setParameter(const char* json) {
    if (!kiln::parseJson(_json, json, "CustomFilter") || !_json.IsObject()) {
        // A failed parse or a non-object root leaves an empty object and builds nothing, so
        // setUniforms later finds no members.
        _json.SetObject();
        return;
    }
    for (auto it = _json.MemberBegin(); it != _json.MemberEnd(); ++it) {
        // Non-string members are left for setUniforms; a numeric "frag" is ignored both here and
        // there.
        if (!it->value.IsString()) {
            continue;
        }
        const char* name = it->name.GetString();
        if (std::strcmp(name, "vert") == 0) {
            _vertFile = it->value.GetString();
        } else if (std::strcmp(name, "frag") == 0) {
            _fragFile = it->value.GetString();
        } else if (std::strcmp(name, "shaderName") == 0) {
            _shaderKey = it->value.GetString();
            // _shaderName borrows the key's buffer, which is why the key is kept as a member.
            // Without "shaderName" the name stays null, and initProgram neither looks up nor adds
            // the program in the cache.
            _shaderName = _shaderKey.c_str();
        }
    }
    // initProgram returns at once when a state already exists, so later calls change uniforms but
    // not the shaders.
    initProgram();
}

GLProgram* CustomFilter::loadShader() {
    // Without "vert" the engine's built-in position, texture and colour vertex source is used.
    std::string vertex = _vertFile.empty() ? std::string(ccPositionTextureColor_noMVP_vert) : readShader(_vertFile);
    std::string fragment = readShader(_fragFile);
    // No fragment text means no program, and initProgram then leaves the state null.
    if (fragment.empty()) {
        return nullptr;
    }
    return GLProgram::createWithByteArrays(vertex.c_str(), fragment.c_str());
}

void CustomFilter::setUniforms(GLProgram*) {
    if (!_json.IsObject()) {
        return;
    }
    for (auto it = _json.MemberBegin(); it != _json.MemberEnd(); ++it) {
        const char* name = it->name.GetString();
        if (isReserved(name)) {
            continue;
        }
        const rapidjson::Value& value = it->value;
        // Integers and doubles alike go through GetDouble, so 2 and 2.0 both set the float 2.
        if (value.IsNumber()) {
            _programState->setUniformFloat(name, static_cast<float>(value.GetDouble()));
            continue;
        }
        // Length decides the vector type: [1, 2] is a vec2, while arrays of one, or of five or
        // more, are skipped.
        if (!value.IsArray() || value.Size() < 2 || value.Size() > 4) {
            continue;
        }
        // Only arrays of numbers are vectors.
        float v[4] = {0, 0, 0, 0};
        bool numbers = true;
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i) {
            numbers = numbers && value[i].IsNumber();
            // Size is at most 4 here, so v stays in range. Once a non-number is met every later
            // slot is 0 and the member is skipped, so [1, "a", 3] sets nothing.
            v[i] = numbers ? static_cast<float>(value[i].GetDouble()) : 0;
        }
        if (!numbers) {
            continue;
        }
        if (value.Size() == 2) {
            _programState->setUniformVec2(name, Vec2(v[0], v[1]));
        } else if (value.Size() == 3) {
            _programState->setUniformVec3(name, Vec3(v[0], v[1], v[2]));
        } else {
            _programState->setUniformVec4(name, Vec4(v[0], v[1], v[2], v[3]));
        }
    }
}

} // namespace kiln::extension
