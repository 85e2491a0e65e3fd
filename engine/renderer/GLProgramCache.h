#pragma once

#include <string>
#include <unordered_map>

#include "core/Ref.h"

namespace kiln {

class GLProgram;

// The process-wide registry of shader programs by key; builds the engine's
// built-in programs on first use (each on its first lookup).
class GLProgramCache : public Ref {
public:
    // Type numbers of the built-in programs, in load order.
    enum {
        kShaderType_PositionTextureColor,
        kShaderType_PositionTextureColor_noMVP,
        kShaderType_PositionTextureColorAlphaTest,
        kShaderType_PositionTextureColorAlphaTestNoMV,
        kShaderType_PositionColor,
        kShaderType_PositionColor_noMVP,
        kShaderType_PositionTexture,
        kShaderType_PositionTexture_uColor,
        kShaderType_PositionTextureA8Color,
        kShaderType_Position_uColor,
        kShaderType_PositionLengthTexureColor,
        kShaderType_LabelDistanceFieldNormal,
        kShaderType_LabelDistanceFieldGlow,
        kShaderType_LabelNormal,
        kShaderType_LabelOutline,
        kShaderType_3DPosition,
        kShaderType_3DPositionTex,
        kShaderType_3DSkinPositionTex,
        kShaderType_3DPositionNormal,
        kShaderType_3DPositionNormalTex,
        kShaderType_3DSkinPositionNormalTex,
        kShaderType_MAX,
    };

    static GLProgramCache* getInstance();
    static void destroyInstance();

    GLProgramCache();
    ~GLProgramCache() override;

    bool init();
    void loadDefaultGLPrograms();
    // Rebuilds every built-in program in place (same objects, fresh GL
    // names), after the GL context was lost.
    void reloadDefaultGLPrograms();

    GLProgram* getGLProgram(const std::string& key);
    void addGLProgram(GLProgram* program, const std::string& key);

    std::string getShaderMacrosForLight() const;

    // Key of a built-in type; null outside 0 .. kShaderType_MAX - 1.
    static const char* getBuiltinKey(int type);

protected:
    void loadDefaultGLProgram(GLProgram* program, int type);

    std::unordered_map<std::string, GLProgram*> _programs;

private:
    // The built-ins not built yet: each compiles on its first lookup, so a
    // process pays only for the programs it draws with. Its key stays free
    // until then (a program added under it replaces it, as if loaded first).
    bool _pending[kShaderType_MAX] = {};
    // The light macros of the current load, read when the cache is created
    // and at each reload, as if every built-in were built then.
    std::string _loadLightMacros;
    bool _useLoadLightMacros = false;
};

} // namespace kiln
