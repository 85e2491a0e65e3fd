#pragma once

#include <string>

#include "core/Ref.h"
#include "core/Value.h"

namespace kiln {

// What the GL context reports about itself (read by the renderer's
// gatherGPUInfo; the configuration keeps it).
struct GPUInfo {
    std::string vendor;
    std::string renderer;
    std::string version;
    bool hasExtensions = false;  // false when the context gives no extension text
    std::string extensions;
    int maxTextureSize = 0;
    int maxTextureUnits = 0;
    int maxSamplesAllowed = 0;
};

// What the engine was built with and what the GPU can do, as named values.
// Build keys are stored at creation; GPU keys when a GL view is attached.
class Configuration : public Ref {
public:
    static Configuration* getInstance();
    static void destroyInstance();

    ~Configuration() override;

    bool init();

    // Replaces the GPU fields and keys with what a GL context reported.
    void setGPUInfo(const GPUInfo& info);

    // Whether the name occurs anywhere in the GL extension text (false before
    // the GPU info is set).
    bool checkForGLExtension(const std::string& searchName) const;

    // The stored value, or `defaultValue` itself when the key is missing.
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    void setValue(const std::string& key, const Value& value);

    // A description of every stored key and value.
    std::string getInfo() const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    int getMaxTextureUnits() const { return _maxTextureUnits; }
    int getMaxSamplesAllowed() const { return _maxSamplesAllowed; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // ETC1 data is always decoded in software, whatever the GPU offers.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return _supportsS3TC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }
    int getMaxSupportDirLightInShader() const { return _maxDirLightInShader; }
    int getMaxSupportPointLightInShader() const { return _maxPointLightInShader; }
    int getMaxSupportSpotLightInShader() const { return _maxSpotLightInShader; }

    static Configuration* s_sharedConfiguration;

protected:
    Configuration() = default;

    // Sets the extension flags and their keys from the extension text.
    void readExtensionFlags();

    int _maxTextureSize = 0;
    int _reserved = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    // Points into _glExtensionsText: a copy, since the driver's text dies with its context.
    const char* _glExtensions = nullptr;
    std::string _glExtensionsText;
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    ValueMap _valueDict;
};

}  // namespace kiln
