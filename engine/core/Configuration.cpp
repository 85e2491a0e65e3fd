/*
 * Keeps a lazily created shared Configuration that records build facts and GPU capabilities as
 * named entries in _valueDict, with the most-used capabilities also cached in fields. init stores
 * the build keys. setGPUInfo later copies a context's report into the fields and keys, then
 * readExtensionFlags derives each compression and feature flag by searching the copied extension
 * text. Until setGPUInfo has run, every extension check answers false and the GPU keys are absent.
 */
#include "core/Configuration.h"

#include <cstring>
#include <new>

#include "core/EngineUtils.h"

namespace kiln {


Configuration* Configuration::s_sharedConfiguration = nullptr;

Configuration* Configuration::getInstance() {
    // If the nothrow allocation fails, this returns null and the next call tries again.
    if (!s_sharedConfiguration) {
        s_sharedConfiguration = new (std::nothrow) Configuration();
        if (s_sharedConfiguration) {
            s_sharedConfiguration->init();
        }
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance() { KILN_SAFE_RELEASE_NULL(s_sharedConfiguration); }

Configuration::~Configuration() = default;

bool Configuration::init() {
    // Only build keys are stored here, and init always succeeds.
    _valueDict["kiln.version"] = Value(kilnVersion());
    _valueDict["kiln.compiled_with_profiler"] = Value(false);
    _valueDict["kiln.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["kiln.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::setGPUInfo(const GPUInfo& info) {
    _valueDict["gl.vendor"] = Value(info.vendor);
    _valueDict["gl.renderer"] = Value(info.renderer);
    _valueDict["gl.version"] = Value(info.version);

    if (info.hasExtensions) {
        // The pointer is taken from the member string after the copy, because a new assignment may
        // move its buffer.
        _glExtensionsText = info.extensions;
        _glExtensions = _glExtensionsText.c_str();
    } else {
        _glExtensionsText.clear();
        // A null pointer makes every later checkForGLExtension answer false.
        _glExtensions = nullptr;
    }

    _maxTextureSize = info.maxTextureSize;
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);

    _maxTextureUnits = info.maxTextureUnits;
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);

    _maxSamplesAllowed = info.maxSamplesAllowed;
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    // This must run after _glExtensions is set, since every flag is read from it.
    readExtensionFlags();
}

void Configuration::readExtensionFlags() {
    _supportsETC1 = checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    _valueDict["gl.supports_ETC1"] = Value(_supportsETC1);

    _supportsS3TC = checkForGLExtension("GL_EXT_texture_compression_s3tc");
    _valueDict["gl.supports_S3TC"] = Value(_supportsS3TC);

    _supportsATITC = checkForGLExtension("GL_AMD_compressed_ATC_texture");
    _valueDict["gl.supports_ATITC"] = Value(_supportsATITC);

    _supportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    _valueDict["gl.supports_PVRTC"] = Value(_supportsPVRTC);

    // NPOT support is recorded as true whatever the extension text says.
    _supportsNPOT = true;
    _valueDict["gl.supports_NPOT"] = Value(_supportsNPOT);

    _supportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    _valueDict["gl.supports_BGRA8888"] = Value(_supportsBGRA8888);

    _supportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    _valueDict["gl.supports_discard_framebuffer"] = Value(_supportsDiscardFramebuffer);

    // This is a partial name, so any extension whose name contains it counts.
    _supportsShareableVAO = checkForGLExtension("vertex_array_object");
    _valueDict["gl.supports_vertex_array_object"] = Value(_supportsShareableVAO);
}

bool Configuration::checkForGLExtension(const std::string& searchName) const {
    // This is a plain substring search, so a name also matches inside any longer extension name
    // that contains it.
    return _glExtensions && std::strstr(_glExtensions, searchName.c_str()) != nullptr;
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    auto found = _valueDict.find(key);
    // On a miss this returns a reference to the caller's defaultValue, so a temporary default dies
    // at the end of the caller's full expression.
    return found != _valueDict.end() ? found->second : defaultValue;
}

// This overwrites any existing key, including the GPU keys that the next setGPUInfo rewrites.
void Configuration::setValue(const std::string& key, const Value& value) { _valueDict[key] = value; }

std::string Configuration::getInfo() const { return Value(_valueDict).getDescription(); }

}  // namespace kiln
