/*
 * Keeps one shared map from key to GLProgram and builds the built-in programs from a fixed table
 * of source pairs. Each built-in is built once, either all together by loadDefaultGLPrograms or on
 * its first getGLProgram lookup while its _pending flag is still set. Lit built-ins get #define
 * lines for the configured light counts prepended to both sources. reloadDefaultGLPrograms
 * rebuilds the already-built built-ins in place, so pointers held elsewhere stay valid. The
 * destructor releases every stored program.
 */
#include "renderer/GLProgramCache.h"

#include <cstdio>
#include <new>

#include "core/Configuration.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/shaders/BuiltinShaders.h"

namespace kiln {

namespace {

// Created lazily by getInstance.
GLProgramCache* s_sharedCache = nullptr;

// Rows of kBuiltins are indexed by shader type, so their order must follow the kShaderType_ values
// that getBuiltinKey and loadDefaultGLProgram index with.
struct BuiltinProgram {
    const char* const* key;
    const char* const* vertex;
    const char* const* fragment;
    // Set for the lit 3D shaders; loadDefaultGLProgram then prepends the light macros to both
    // sources.
    bool lightMacros;
};

// Sources are referenced through their variables' addresses: their values
// are set by static initialisation in another file.
const BuiltinProgram kBuiltins[GLProgramCache::kShaderType_MAX] = {
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, &ccPositionTextureColor_vert,
     &ccPositionTextureColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, &ccPositionTextureColor_noMVP_vert,
     &ccPositionTextureColor_noMVP_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, &ccPositionTextureColor_vert,
     &ccPositionTextureColorAlphaTest_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, &ccPositionTextureColor_noMVP_vert,
     &ccPositionTextureColorAlphaTest_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_COLOR, &ccPositionColor_vert, &ccPositionColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, &ccPositionTextureColor_noMVP_vert,
     &ccPositionColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE, &ccPositionTexture_vert, &ccPositionTexture_frag,
     false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, &ccPositionTexture_uColor_vert,
     &ccPositionTexture_uColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, &ccPositionTextureA8Color_vert,
     &ccPositionTextureA8Color_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_U_COLOR, &ccPosition_uColor_vert, &ccPosition_uColor_frag,
     false},
    {&GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, &ccPositionColorLengthTexture_vert,
     &ccPositionColorLengthTexture_frag, false},
    {&GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, &ccLabel_vert,
     &ccLabelDistanceFieldNormal_frag, false},
    {&GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, &ccLabel_vert,
     &ccLabelDistanceFieldGlow_frag, false},
    {&GLProgram::SHADER_NAME_LABEL_NORMAL, &ccLabel_vert, &ccLabelNormal_frag, false},
    {&GLProgram::SHADER_NAME_LABEL_OUTLINE, &ccLabel_vert, &ccLabelOutline_frag, false},
    {&GLProgram::SHADER_3D_POSITION, &cc3D_PositionTex_vert, &cc3D_Color_frag, false},
    {&GLProgram::SHADER_3D_POSITION_TEXTURE, &cc3D_PositionTex_vert, &cc3D_ColorTex_frag, false},
    {&GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, &cc3D_SkinPositionTex_vert, &cc3D_ColorTex_frag,
     false},
    {&GLProgram::SHADER_3D_POSITION_NORMAL, &cc3D_PositionNormalTex_vert, &cc3D_ColorNormal_frag,
     true},
    {&GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, &cc3D_PositionNormalTex_vert,
     &cc3D_ColorNormalTex_frag, true},
    {&GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, &cc3D_SkinPositionNormalTex_vert,
     &cc3D_ColorNormalTex_frag, true},
};

} // namespace

// If allocation or init fails, the pointer stays null, so the next call tries again.
GLProgramCache* GLProgramCache::getInstance() {
    if (!s_sharedCache) {
        s_sharedCache = new (std::nothrow) GLProgramCache();
        if (s_sharedCache && !s_sharedCache->init()) {
            delete s_sharedCache;
            s_sharedCache = nullptr;
        }
    }
    return s_sharedCache;
}

void GLProgramCache::destroyInstance() { KILN_SAFE_RELEASE_NULL(s_sharedCache); }

GLProgramCache::GLProgramCache() = default;

GLProgramCache::~GLProgramCache() {
    for (auto& entry : _programs) {
        KILN_SAFE_RELEASE(entry.second);
    }
    _programs.clear();
}

bool GLProgramCache::init() {
    // The built-ins are loaded as they are looked up (getGLProgram), with the
    // light macros of now.
    for (bool& pending : _pending) {
        pending = true;
    }
    // Snapshot for lazy builds, so a built-in first looked up later still gets the light counts in
    // force at init or at the last reload.
    _loadLightMacros = getShaderMacrosForLight();
    return true;
}

// Returns the map key of a built-in type, or nullptr for a type outside 0 to kShaderType_MAX - 1.
const char* GLProgramCache::getBuiltinKey(int type) {
    if (type < 0 || type >= kShaderType_MAX) {
        return nullptr;
    }
    return *kBuiltins[type].key;
}

// Builds every built-in eagerly and clears each pending flag, so none of them is built again on
// lookup.
void GLProgramCache::loadDefaultGLPrograms() {
    for (int type = 0; type < kShaderType_MAX; ++type) {
        _pending[type] = false;
        auto* program = new (std::nothrow) GLProgram();
        if (!program) {
            continue;
        }
        loadDefaultGLProgram(program, type);
        // An existing entry under the key stays.
        if (!_programs.emplace(*kBuiltins[type].key, program).second) {
            // Drops the duplicate just built, for example when addGLProgram already stored a
            // program under this key.
            program->release();
        }
    }
}

void GLProgramCache::reloadDefaultGLPrograms() {
    // A built-in still pending is built fresh on its first lookup.
    _loadLightMacros = getShaderMacrosForLight();
    for (int type = 0; type < kShaderType_MAX; ++type) {
        auto it = _programs.find(*kBuiltins[type].key);
        // Entries stored under a built-in key by addGLProgram are not pending, so they are also
        // reset and rebuilt from the built-in sources; null entries are skipped.
        if (_pending[type] || it == _programs.end() || !it->second) {
            continue;
        }
        // Reset comes first so that init starts from fresh GL names instead of those from the lost
        // context.
        it->second->reset();
        loadDefaultGLProgram(it->second, type);
    }
}

void GLProgramCache::loadDefaultGLProgram(GLProgram* program, int type) {
    if (type < 0 || type >= kShaderType_MAX) {
        return;
    }
    const BuiltinProgram& builtin = kBuiltins[type];
    if (builtin.lightMacros) {
        // Lazy builds use the snapshot from init or the last reload; eager builds read the
        // configuration at this moment.
        const std::string macros = _useLoadLightMacros ? _loadLightMacros : getShaderMacrosForLight();
        const std::string vertex = macros + *builtin.vertex;
        const std::string fragment = macros + *builtin.fragment;
        program->initWithByteArrays(vertex.c_str(), fragment.c_str());
    } else {
        program->initWithByteArrays(*builtin.vertex, *builtin.fragment);
    }
    // Bound before link, because attribute bindings only take effect when the program is linked.
    if (type == kShaderType_Position_uColor) {
        program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
    }
    // The results of initWithByteArrays and link are not checked here; the caller stores the
    // program whatever they report.
    program->link();
    program->updateUniforms();
}

// A stored entry is returned first, even a null one stored by addGLProgram; otherwise a pending
// built-in is built, and an unknown key gives nullptr.
GLProgram* GLProgramCache::getGLProgram(const std::string& key) {
    auto it = _programs.find(key);
    if (it != _programs.end()) {
        return it->second;
    }
    for (int type = 0; type < kShaderType_MAX; ++type) {
        if (_pending[type] && key == *kBuiltins[type].key) {
            // The flag is cleared before allocating, so after an allocation failure this key is
            // not retried and later lookups return nullptr.
            _pending[type] = false;
            auto* program = new (std::nothrow) GLProgram();
            if (!program) {
                return nullptr;
            }
            // Building binds the new program; a lookup between a draw's use
            // and its draw call must not change what is drawn with.
            GLint current = 0;
            glGetIntegerv(GL_CURRENT_PROGRAM, &current);
            // Makes loadDefaultGLProgram use the snapshot macros for this build only.
            _useLoadLightMacros = true;
            loadDefaultGLProgram(program, type);
            _useLoadLightMacros = false;
            GL::useProgram(static_cast<GLuint>(current));
            _programs.emplace(key, program);
            return program;
        }
    }
    return nullptr;
}

// Storing under a built-in key cancels its lazy build, so the given program takes the place of the
// built-in.
void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key) {
    for (int type = 0; type < kShaderType_MAX; ++type) {
        if (key == *kBuiltins[type].key) {
            _pending[type] = false;
        }
    }
    auto it = _programs.find(key);
    if (it != _programs.end()) {
        // Re-adding the same program returns early, so the entry is not released before it is
        // retained again.
        if (it->second == program) {
            return;
        }
        KILN_SAFE_RELEASE(it->second);
        _programs.erase(it);
    }
    KILN_SAFE_RETAIN(program);
    _programs[key] = program;
}

// Returns three #define lines with newlines around each; for example, limits of 1, 2 and 3 give
// MAX_DIRECTIONAL_LIGHT_NUM 1, MAX_POINT_LIGHT_NUM 2 and MAX_SPOT_LIGHT_NUM 3. snprintf cuts the
// text at 254 characters.
std::string GLProgramCache::getShaderMacrosForLight() const {
    Configuration* configuration = Configuration::getInstance();
    char buffer[255];
    std::snprintf(buffer, sizeof(buffer),
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n"
                  "\n#define MAX_POINT_LIGHT_NUM %d \n"
                  "\n#define MAX_SPOT_LIGHT_NUM %d \n",
                  configuration->getMaxSupportDirLightInShader(),
                  configuration->getMaxSupportPointLightInShader(),
                  configuration->getMaxSupportSpotLightInShader());
    return buffer;
}

} // namespace kiln
