/*
 * Builds the Lua "gl" module, where each entry checks its Lua arguments, converts them and calls
 * one GL function. registerGLModule installs these entries together with the lists from
 * dataFunctions and queryFunctions. Most wrappers come from one template: callDirect deduces the
 * GL function's parameter types from its pointer and tests each stack slot with the matching
 * GLArg. It rejects extra arguments, then converts and calls, pushing a result only for non-void
 * functions. glClearStencil and glDrawArrays are written out separately for their conversions and
 * the attribute check.
 */
#include "scripting/gl/LuaGLModule.h"

#include <cstddef>
#include <type_traits>
#include <utility>

#include "scripting/gl/LuaGLSupport.h"
#include "scripting/gl/LuaGLTables.h"

// The "gl" functions that stand for one GL function each: the arguments are
// tested and converted by the GL parameter types, the result pushed by the
// GL result type.
namespace kiln::luagl {

namespace {

// Declared but not defined for a general T, so wrapping a GL function whose parameter type has no
// specialization below fails to compile.
template <class T>
struct GLArg;

// Enums, object names, masks and bit fields.
template <>
struct GLArg<GLuint> {
    // GLenum and GLbitfield are the same unsigned type in the GL headers, so enum, mask and
    // bit-field parameters all use this specialization.
    static bool test(lua_State* L, int i, tolua_Error* e) { return tolua_isnumber(L, i, 0, e) != 0; }
    static GLuint read(lua_State* L, int i) { return toUnsigned(L, i); }
};

// Locations, levels, coordinates, sizes, strides and reference values.
template <>
struct GLArg<GLint> {
    // GLsizei is also int in the GL headers, so sizes, counts and strides are converted here too.
    static bool test(lua_State* L, int i, tolua_Error* e) { return tolua_isnumber(L, i, 0, e) != 0; }
    static GLint read(lua_State* L, int i) { return toInt(L, i); }
};

template <>
struct GLArg<GLfloat> {
    static bool test(lua_State* L, int i, tolua_Error* e) { return tolua_isnumber(L, i, 0, e) != 0; }
    // Every float parameter, such as clearColor's components and the uniform values, converts
    // through toFloat.
    static GLfloat read(lua_State* L, int i) { return toFloat(L, i); }
};

// A number whose integer value is the boolean.
template <>
struct GLArg<GLboolean> {
    static bool test(lua_State* L, int i, tolua_Error* e) { return tolua_isnumber(L, i, 0, e) != 0; }
    // Only the integer value counts: 2 gives GL_TRUE and 0 gives GL_FALSE. A Lua boolean fails
    // test, since tolua_isnumber requires a number.
    static GLboolean read(lua_State* L, int i) { return toInt(L, i) != 0 ? GL_TRUE : GL_FALSE; }
};

template <>
struct GLArg<const GLchar*> {
    // Used for the name parameters of glBindAttribLocation, glGetAttribLocation and
    // glGetUniformLocation.
    static bool test(lua_State* L, int i, tolua_Error* e) { return tolua_isstring(L, i, 0, e) != 0; }
    static const GLchar* read(lua_State* L, int i) { return tolua_tostring(L, i, ""); }
};

// Three overloads cover each non-void result in the list. GLboolean from the is* queries becomes a
// Lua boolean. GLuint, which is also GLenum, from the create calls, checkFramebufferStatus and
// getError becomes a number. GLint from the location queries becomes a number, so -1 stays -1.
void pushResult(lua_State* L, GLboolean value) { lua_pushboolean(L, value != GL_FALSE); }
void pushResult(lua_State* L, GLuint value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
void pushResult(lua_State* L, GLint value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }

template <class R, class... A, size_t... I>
int callDirect(lua_State* L, const char* literal, R (*fn)(A...), std::index_sequence<I...>) {
    tolua_Error err;
    const bool ok = (GLArg<A>::test(L, static_cast<int>(I) + 1, &err) && ...) &&
                    tolua_isnoobj(L, static_cast<int>(sizeof...(A)) + 1, &err);
    if (!ok) {
        return raiseTestError(L, literal, &err);
    }
    // Conversions run only after every test has passed, so a rejected call never reaches GL. The
    // return value is the number of results pushed: 0 for void, 1 otherwise.
    if constexpr (std::is_void_v<R>) {
        fn(GLArg<A>::read(L, static_cast<int>(I) + 1)...);
        return 0;
    } else {
        pushResult(L, fn(GLArg<A>::read(L, static_cast<int>(I) + 1)...));
        return 1;
    }
}

template <class R, class... A>
int callDirect(lua_State* L, const char* literal, R (*fn)(A...)) {
    // Builds the index sequence from the deduced parameter pack, so each wrapper needs only the
    // function pointer.
    return callDirect(L, literal, fn, std::index_sequence_for<A...>{});
}

// Each expansion defines tolua_Kiln_<fn>00 and names fn in the error literal. The wrapper is
// reachable only through kDirectFunctions, since it sits in the anonymous namespace.
#define KILN_GL_DIRECT(fn) \
    int tolua_Kiln_##fn##00(lua_State* L) { return callDirect(L, "#ferror in function '" #fn "'.", &fn); }

KILN_GL_DIRECT(glActiveTexture)
KILN_GL_DIRECT(glAttachShader)
KILN_GL_DIRECT(glBindAttribLocation)
KILN_GL_DIRECT(glBindBuffer)
KILN_GL_DIRECT(glBindFramebuffer)
KILN_GL_DIRECT(glBindRenderbuffer)
KILN_GL_DIRECT(glBindTexture)
KILN_GL_DIRECT(glBlendColor)
KILN_GL_DIRECT(glBlendEquation)
KILN_GL_DIRECT(glBlendEquationSeparate)
KILN_GL_DIRECT(glBlendFunc)
KILN_GL_DIRECT(glBlendFuncSeparate)
KILN_GL_DIRECT(glClear)
KILN_GL_DIRECT(glClearColor)
KILN_GL_DIRECT(glClearDepthf)
KILN_GL_DIRECT(glColorMask)
KILN_GL_DIRECT(glCompileShader)
KILN_GL_DIRECT(glCopyTexImage2D)
KILN_GL_DIRECT(glCopyTexSubImage2D)
KILN_GL_DIRECT(glCullFace)
KILN_GL_DIRECT(glDeleteProgram)
KILN_GL_DIRECT(glDeleteShader)
KILN_GL_DIRECT(glDepthFunc)
KILN_GL_DIRECT(glDepthMask)
KILN_GL_DIRECT(glDepthRangef)
KILN_GL_DIRECT(glDetachShader)
KILN_GL_DIRECT(glDisable)
KILN_GL_DIRECT(glDisableVertexAttribArray)
KILN_GL_DIRECT(glEnable)
KILN_GL_DIRECT(glEnableVertexAttribArray)
KILN_GL_DIRECT(glFinish)
KILN_GL_DIRECT(glFlush)
KILN_GL_DIRECT(glFramebufferRenderbuffer)
KILN_GL_DIRECT(glFramebufferTexture2D)
KILN_GL_DIRECT(glFrontFace)
KILN_GL_DIRECT(glGenerateMipmap)
KILN_GL_DIRECT(glHint)
KILN_GL_DIRECT(glLineWidth)
KILN_GL_DIRECT(glLinkProgram)
KILN_GL_DIRECT(glPixelStorei)
KILN_GL_DIRECT(glPolygonOffset)
KILN_GL_DIRECT(glReleaseShaderCompiler)
KILN_GL_DIRECT(glRenderbufferStorage)
KILN_GL_DIRECT(glSampleCoverage)
KILN_GL_DIRECT(glScissor)
KILN_GL_DIRECT(glStencilFunc)
KILN_GL_DIRECT(glStencilFuncSeparate)
KILN_GL_DIRECT(glStencilMask)
KILN_GL_DIRECT(glStencilMaskSeparate)
KILN_GL_DIRECT(glStencilOp)
KILN_GL_DIRECT(glStencilOpSeparate)
KILN_GL_DIRECT(glTexParameterf)
KILN_GL_DIRECT(glTexParameteri)
KILN_GL_DIRECT(glUniform1f)
KILN_GL_DIRECT(glUniform1i)
KILN_GL_DIRECT(glUniform2f)
KILN_GL_DIRECT(glUniform2i)
KILN_GL_DIRECT(glUniform3f)
KILN_GL_DIRECT(glUniform3i)
KILN_GL_DIRECT(glUniform4f)
KILN_GL_DIRECT(glUniform4i)
KILN_GL_DIRECT(glUseProgram)
KILN_GL_DIRECT(glValidateProgram)
KILN_GL_DIRECT(glVertexAttrib1f)
KILN_GL_DIRECT(glVertexAttrib2f)
KILN_GL_DIRECT(glVertexAttrib3f)
KILN_GL_DIRECT(glVertexAttrib4f)
KILN_GL_DIRECT(glViewport)
KILN_GL_DIRECT(glCheckFramebufferStatus)
KILN_GL_DIRECT(glCreateProgram)
KILN_GL_DIRECT(glCreateShader)
KILN_GL_DIRECT(glGetError)
KILN_GL_DIRECT(glGetAttribLocation)
KILN_GL_DIRECT(glGetUniformLocation)
KILN_GL_DIRECT(glIsBuffer)
KILN_GL_DIRECT(glIsEnabled)
KILN_GL_DIRECT(glIsFramebuffer)
KILN_GL_DIRECT(glIsProgram)
KILN_GL_DIRECT(glIsRenderbuffer)
KILN_GL_DIRECT(glIsShader)
KILN_GL_DIRECT(glIsTexture)

#undef KILN_GL_DIRECT

// The clear value takes the unsigned conversion: a negative number clears to 0.
int tolua_Kiln_glClearStencil00(lua_State* L) {
    tolua_Error err;
    if (!testArgs(L, "n", &err)) {
        return raiseTestError(L, "#ferror in function 'glClearStencil'.", &err);
    }
    glClearStencil(static_cast<GLint>(toUnsigned(L, 1)));
    return 0;
}

// First and count take the unsigned conversion. The draw is refused while an
// enabled attribute reads client memory, which a script cannot have set.
int tolua_Kiln_glDrawArrays00(lua_State* L) {
    tolua_Error err;
    if (!testArgs(L, "nnn", &err)) {
        return raiseTestError(L, "#ferror in function 'glDrawArrays'.", &err);
    }
    // Runs after the argument test, so a malformed call reports its arguments rather than the
    // attribute state.
    if (!attributesReadBuffers()) {
        return refuse("drawArrays", "an enabled vertex attribute reads no buffer object");
    }
    const GLuint first = toUnsigned(L, 2);
    const GLuint count = toUnsigned(L, 3);
    // Both values are capped at 0x7fffffff so the casts to the signed GL types never turn a large
    // number negative. For example, a count of 3000000000 draws with 2147483647.
    glDrawArrays(toUnsigned(L, 1), static_cast<GLint>(first > 0x7fffffffu ? 0x7fffffffu : first),
                 static_cast<GLsizei>(count > 0x7fffffffu ? 0x7fffffffu : count));
    return 0;
}

// Maps each script name to its wrapper; the null pair ends the list for addAll. Each name here
// must have its wrapper defined above, or this table does not compile.
const luaL_Reg kDirectFunctions[] = {
    {"activeTexture", tolua_Kiln_glActiveTexture00},
    {"_attachShader", tolua_Kiln_glAttachShader00},
    {"_bindAttribLocation", tolua_Kiln_glBindAttribLocation00},
    {"_bindBuffer", tolua_Kiln_glBindBuffer00},
    {"_bindFramebuffer", tolua_Kiln_glBindFramebuffer00},
    {"_bindRenderbuffer", tolua_Kiln_glBindRenderbuffer00},
    {"_bindTexture", tolua_Kiln_glBindTexture00},
    {"blendColor", tolua_Kiln_glBlendColor00},
    {"blendEquation", tolua_Kiln_glBlendEquation00},
    {"blendEquationSeparate", tolua_Kiln_glBlendEquationSeparate00},
    {"blendFunc", tolua_Kiln_glBlendFunc00},
    {"blendFuncSeparate", tolua_Kiln_glBlendFuncSeparate00},
    {"clear", tolua_Kiln_glClear00},
    {"clearColor", tolua_Kiln_glClearColor00},
    {"clearDepthf", tolua_Kiln_glClearDepthf00},
    {"colorMask", tolua_Kiln_glColorMask00},
    {"_compileShader", tolua_Kiln_glCompileShader00},
    {"copyTexImage2D", tolua_Kiln_glCopyTexImage2D00},
    {"copyTexSubImage2D", tolua_Kiln_glCopyTexSubImage2D00},
    {"cullFace", tolua_Kiln_glCullFace00},
    {"_deleteProgram", tolua_Kiln_glDeleteProgram00},
    {"_deleteShader", tolua_Kiln_glDeleteShader00},
    {"depthFunc", tolua_Kiln_glDepthFunc00},
    {"depthMask", tolua_Kiln_glDepthMask00},
    {"depthRangef", tolua_Kiln_glDepthRangef00},
    {"detachShader", tolua_Kiln_glDetachShader00},
    {"disable", tolua_Kiln_glDisable00},
    {"disableVertexAttribArray", tolua_Kiln_glDisableVertexAttribArray00},
    {"enable", tolua_Kiln_glEnable00},
    {"enableVertexAttribArray", tolua_Kiln_glEnableVertexAttribArray00},
    {"finish", tolua_Kiln_glFinish00},
    {"flush", tolua_Kiln_glFlush00},
    {"framebufferRenderbuffer", tolua_Kiln_glFramebufferRenderbuffer00},
    {"framebufferTexture2D", tolua_Kiln_glFramebufferTexture2D00},
    {"frontFace", tolua_Kiln_glFrontFace00},
    {"generateMipmap", tolua_Kiln_glGenerateMipmap00},
    {"hint", tolua_Kiln_glHint00},
    {"lineWidth", tolua_Kiln_glLineWidth00},
    {"_linkProgram", tolua_Kiln_glLinkProgram00},
    {"pixelStorei", tolua_Kiln_glPixelStorei00},
    {"polygonOffset", tolua_Kiln_glPolygonOffset00},
    {"releaseShaderCompiler", tolua_Kiln_glReleaseShaderCompiler00},
    {"renderbufferStorage", tolua_Kiln_glRenderbufferStorage00},
    {"sampleCoverage", tolua_Kiln_glSampleCoverage00},
    {"scissor", tolua_Kiln_glScissor00},
    {"stencilFunc", tolua_Kiln_glStencilFunc00},
    {"stencilFuncSeparate", tolua_Kiln_glStencilFuncSeparate00},
    {"stencilMask", tolua_Kiln_glStencilMask00},
    {"stencilMaskSeparate", tolua_Kiln_glStencilMaskSeparate00},
    {"stencilOp", tolua_Kiln_glStencilOp00},
    {"stencilOpSeparate", tolua_Kiln_glStencilOpSeparate00},
    {"texParameterf", tolua_Kiln_glTexParameterf00},
    {"texParameteri", tolua_Kiln_glTexParameteri00},
    {"uniform1f", tolua_Kiln_glUniform1f00},
    {"uniform1i", tolua_Kiln_glUniform1i00},
    {"uniform2f", tolua_Kiln_glUniform2f00},
    {"uniform2i", tolua_Kiln_glUniform2i00},
    {"uniform3f", tolua_Kiln_glUniform3f00},
    {"uniform3i", tolua_Kiln_glUniform3i00},
    {"uniform4f", tolua_Kiln_glUniform4f00},
    {"uniform4i", tolua_Kiln_glUniform4i00},
    {"_useProgram", tolua_Kiln_glUseProgram00},
    {"_validateProgram", tolua_Kiln_glValidateProgram00},
    {"vertexAttrib1f", tolua_Kiln_glVertexAttrib1f00},
    {"vertexAttrib2f", tolua_Kiln_glVertexAttrib2f00},
    {"vertexAttrib3f", tolua_Kiln_glVertexAttrib3f00},
    {"vertexAttrib4f", tolua_Kiln_glVertexAttrib4f00},
    {"viewport", tolua_Kiln_glViewport00},
    {"checkFramebufferStatus", tolua_Kiln_glCheckFramebufferStatus00},
    {"_createProgram", tolua_Kiln_glCreateProgram00},
    {"_createShader", tolua_Kiln_glCreateShader00},
    {"getError", tolua_Kiln_glGetError00},
    {"_getAttribLocation", tolua_Kiln_glGetAttribLocation00},
    {"_getUniformLocation", tolua_Kiln_glGetUniformLocation00},
    {"isBuffer", tolua_Kiln_glIsBuffer00},
    {"isEnabled", tolua_Kiln_glIsEnabled00},
    {"isFramebuffer", tolua_Kiln_glIsFramebuffer00},
    {"isProgram", tolua_Kiln_glIsProgram00},
    {"isRenderbuffer", tolua_Kiln_glIsRenderbuffer00},
    {"isShader", tolua_Kiln_glIsShader00},
    {"isTexture", tolua_Kiln_glIsTexture00},
    {"clearStencil", tolua_Kiln_glClearStencil00},
    {"drawArrays", tolua_Kiln_glDrawArrays00},
    {nullptr, nullptr},
};

// Walks the list up to the entry with a null name and registers each function into the module
// currently open. It must therefore run between tolua_beginmodule and tolua_endmodule.
void addAll(lua_State* L, const luaL_Reg* functions) {
    for (const luaL_Reg* f = functions; f->name; ++f) {
        tolua_function(L, f->name, f->func);
    }
}

}  // namespace

// tolua_module declares the gl table before tolua_beginmodule opens it. The three lists are then
// added in turn and tolua_endmodule closes the module, so every function lands in the one gl
// table.
void registerGLModule(lua_State* L) {
    tolua_module(L, "gl", 0);
    tolua_beginmodule(L, "gl");
    addAll(L, kDirectFunctions);
    addAll(L, dataFunctions());
    addAll(L, queryFunctions());
    tolua_endmodule(L);
}

}  // namespace kiln::luagl
