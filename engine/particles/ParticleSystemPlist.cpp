// Reading an emitter from a particle property list (a dictionary of settings,
// optionally with the particle image embedded as base64 of a gzip or zlib
// stream).
#include <xxhash.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/Base64.h"
#include "core/Log.h"
#include "particles/ParticleSystem.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "platform/ZipUtils.h"
#include "renderer/RenderServices.h"
#include "renderer/TextureCache.h"

namespace kiln {

namespace {

// An embedded image is a compressed image file; anything that inflates past
// this is refused instead of taking the memory.
constexpr size_t kEmbeddedImageCap = 16u * 1024u * 1024u;

// Buffer owns a block from the decoding helpers and frees it with std::free on every return path,
// including the early failures below.
struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<unsigned char, FreeDeleter>;

// A missing key yields Value::Null, so a setting absent from a list is read through Value's
// conversion of a null instead of failing.
const Value& lookup(const ValueMap& dictionary, const char* key) {
    auto it = dictionary.find(key);
    return it == dictionary.end() ? Value::Null : it->second;
}

float readFloat(const ValueMap& d, const char* key) { return lookup(d, key).asFloat(); }

// A float truncated toward zero into an unsigned factor; values that do not
// fit read as 0.
unsigned int truncatedUnsigned(float v) {
    // The range test also rejects NaN, because every comparison with NaN is false, and it keeps
    // the cast to unsigned defined. For example, 771.9 gives 771, -0.5 gives 0 and 5e9 gives 0.
    if (!(v > -1.0f && v < 4294967296.0f)) {
        return 0;
    }
    return static_cast<unsigned int>(v);
}

// The texture name after the folder rule: a name with its own folder takes
// the list's folder when that differs; a bare name is put in the list's
// folder.
std::string textureNameInFolder(const std::string& name, const std::string& dirname) {
    // For example, with folder "fx/": "fire.png" and "fx/fire.png" both give "fx/fire.png", and
    // "img/fire.png" also gives "fx/fire.png". With an empty folder every name stays as it is.
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        const std::string nameDir = name.substr(0, slash + 1);
        if (!dirname.empty() && nameDir != dirname) {
            return dirname + name.substr(slash + 1);
        }
        return name;
    }
    if (!dirname.empty() && !name.empty()) {
        return dirname + name;
    }
    return name;
}

// The cache key of an embedded image without a file name: its content, so
// that two such effects never share the first one's picture.
std::string contentKey(const unsigned char* bytes, size_t length) {
    // 64 bytes hold the 21-character prefix, 16 hex digits, a dash and up to 20 length digits.
    // Including the length in the key keeps inputs of different sizes apart even when their hashes
    // match.
    char key[64];
    std::snprintf(key, sizeof(key), "/__particleImageData/%016llx-%zu",
                  static_cast<unsigned long long>(XXH64(bytes, length, 0)), length);
    return key;
}

}  // namespace

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plistFile);
    ValueMap dictionary = files->getValueMapFromFile(fullPath);
    if (dictionary.empty()) {
        // Unreadable or malformed: refused rather than made into an emitter
        // that never emits.
        log("ParticleSystem: \"%s\" holds no particle settings", plistFile.c_str());
        return false;
    }
    // The folder keeps its trailing slash ("fx/fire.plist" gives "fx/") and is empty for a file
    // named without a folder.
    const size_t slash = plistFile.rfind('/');
    const std::string dirname = slash == std::string::npos ? std::string() : plistFile.substr(0, slash + 1);
    return initWithDictionary(dictionary, dirname, plistFile);
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary) { return initWithDictionary(dictionary, ""); }

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary, const std::string& dirname) {
    // The folder also stands in for the list file when the texture name is resolved.
    return initWithDictionary(dictionary, dirname, dirname);
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary, const std::string& dirname,
                                        const std::string& listFile) {
    const ValueMap& d = dictionary;
    const int maxParticles = lookup(d, "maxParticles").asInt();
    // Allocation comes first: it resets the run state, so every setting below is written onto a
    // fresh emitter, and a bad maxParticles stops the read before anything else.
    if (!initWithTotalParticles(maxParticles)) {
        log("ParticleSystem: \"maxParticles\" %d can't be allocated", maxParticles);
        return false;
    }

    _configName = lookup(d, "configName").asString();
    _angle = readFloat(d, "angle");
    _angleVar = readFloat(d, "angleVariance");
    _duration = readFloat(d, "duration");
    // blendFuncSource is read as an int for lists without a configuration name, and as a float
    // truncated toward zero for lists with one.
    _blendFunc.src = _configName.empty() ? static_cast<unsigned int>(lookup(d, "blendFuncSource").asInt())
                                         : truncatedUnsigned(readFloat(d, "blendFuncSource"));
    _blendFunc.dst = static_cast<unsigned int>(lookup(d, "blendFuncDestination").asInt());

    _startColor = Color4F(readFloat(d, "startColorRed"), readFloat(d, "startColorGreen"),
                          readFloat(d, "startColorBlue"), readFloat(d, "startColorAlpha"));
    _startColorVar = Color4F(readFloat(d, "startColorVarianceRed"), readFloat(d, "startColorVarianceGreen"),
                             readFloat(d, "startColorVarianceBlue"), readFloat(d, "startColorVarianceAlpha"));
    _endColor = Color4F(readFloat(d, "finishColorRed"), readFloat(d, "finishColorGreen"),
                        readFloat(d, "finishColorBlue"), readFloat(d, "finishColorAlpha"));
    _endColorVar = Color4F(readFloat(d, "finishColorVarianceRed"), readFloat(d, "finishColorVarianceGreen"),
                           readFloat(d, "finishColorVarianceBlue"), readFloat(d, "finishColorVarianceAlpha"));

    _startSize = readFloat(d, "startParticleSize");
    _startSizeVar = readFloat(d, "startParticleSizeVariance");
    _endSize = readFloat(d, "finishParticleSize");
    _endSizeVar = readFloat(d, "finishParticleSizeVariance");

    const float x = readFloat(d, "sourcePositionx");
    const float y = readFloat(d, "sourcePositiony");
    // The source position places the node itself. _sourcePosition, the offset within the node, is
    // not read from the list.
    setPosition(x, y);
    _posVar.x = readFloat(d, "sourcePositionVariancex");
    _posVar.y = readFloat(d, "sourcePositionVariancey");

    _startSpin = readFloat(d, "rotationStart");
    _startSpinVar = readFloat(d, "rotationStartVariance");
    _endSpin = readFloat(d, "rotationEnd");
    _endSpinVar = readFloat(d, "rotationEndVariance");

    const int emitterType = lookup(d, "emitterType").asInt();
    if (emitterType == 0) {
        _emitterMode = Mode::GRAVITY;
        _modeA.gravity.x = readFloat(d, "gravityx");
        _modeA.gravity.y = readFloat(d, "gravityy");
        _modeA.speed = readFloat(d, "speed");
        _modeA.speedVar = readFloat(d, "speedVariance");
        _modeA.radialAccel = readFloat(d, "radialAcceleration");
        _modeA.radialAccelVar = readFloat(d, "radialAccelVariance");
        _modeA.tangentialAccel = readFloat(d, "tangentialAcceleration");
        _modeA.tangentialAccelVar = readFloat(d, "tangentialAccelVariance");
        _modeA.rotationIsDir = lookup(d, "rotationIsDir").asBool();
    } else if (emitterType == 1) {
        _emitterMode = Mode::RADIUS;
        // Lists with a configuration name hold these as whole numbers.
        auto radiusValue = [&](const char* key) {
            return _configName.empty() ? readFloat(d, key) : static_cast<float>(lookup(d, key).asInt());
        };
        _modeB.startRadius = radiusValue("maxRadius");
        _modeB.startRadiusVar = readFloat(d, "maxRadiusVariance");
        _modeB.endRadius = radiusValue("minRadius");
        // minRadiusVariance is optional; when it is missing, there is no variance.
        _modeB.endRadiusVar = d.count("minRadiusVariance") ? readFloat(d, "minRadiusVariance") : 0.0f;
        _modeB.rotatePerSecond = radiusValue("rotatePerSecond");
        _modeB.rotatePerSecondVar = readFloat(d, "rotatePerSecondVariance");
    } else {
        // Any other emitterType makes the read fail, after the records have already been
        // allocated.
        log("ParticleSystem: unknown \"emitterType\" %d", emitterType);
        return false;
    }

    _life = readFloat(d, "particleLifespan");
    _lifeVar = readFloat(d, "particleLifespanVariance");
    // The rate makes the pool refill as fast as particles die. For example, 250 particles living 2
    // s are emitted at 125 per second.
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    // Returning here also skips the yCoordFlipped read at the end, so a batched emitter keeps its
    // current value.
    if (_batchNode) {
        return true;  // a batched emitter draws with the batch node's texture
    }
    _opacityModifyRGB = false;

    std::string textureName = textureNameInFolder(lookup(d, "textureFileName").asString(), dirname);
    if (!textureName.empty()) {
        // Taken relative to the list again, folded and kept inside the resource folders.
        if (!dirname.empty() && textureName.compare(0, dirname.size(), dirname) == 0) {
            // Strips the folder that textureNameInFolder may have prepended ("fx/fire.png" back to
            // "fire.png") before the name is resolved against the list file.
            textureName.erase(0, dirname.size());
        }
        textureName = FileUtils::getInstance()->resolveReferencedName(textureName, listFile);
    }

    Texture2D* texture = nullptr;
    RenderServices* director = RenderServices::get();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    if (!textureName.empty() && cache) {
        FileUtils* files = FileUtils::getInstance();
        // Popup notification is switched off around the load and restored to its previous setting
        // afterwards.
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        texture = cache->addImage(textureName);
        files->setPopupNotify(notify);
    }

    // Embedded image data is used only when no file texture loaded. A list with neither ends with
    // no texture and still succeeds.
    if (texture) {
        setTexture(texture);
    } else if (d.count("textureImageData")) {
        const std::string encoded = lookup(d, "textureImageData").asString();
        if (!encoded.empty()) {
            unsigned char* raw = nullptr;
            const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(encoded.data()),
                                                   static_cast<unsigned int>(encoded.size()), &raw);
            Buffer decoded(raw);
            // A broken embedded image fails the whole read, unlike a missing texture file.
            if (!decoded || decodedLength <= 0) {
                log("ParticleSystem: \"textureImageData\" is not base64");
                return false;
            }
            unsigned char* inflatedRaw = nullptr;
            ssize_t inflatedLength = 0;
            ZipUtils::inflateMemoryCapped(decoded.get(), decodedLength, &inflatedRaw, &inflatedLength,
                                          ZipUtils::kDefaultInflateHint, kEmbeddedImageCap);
            Buffer inflated(inflatedRaw);
            // The base64 buffer is freed before the image is decoded, so both decoded copies are
            // not held alongside the image.
            decoded.reset();
            if (!inflated || inflatedLength <= 0) {
                log("ParticleSystem: \"textureImageData\" does not inflate (at most %zu bytes)",
                    kEmbeddedImageCap);
                return false;
            }
            Image* image = new (std::nothrow) Image();
            if (!image || !image->initWithImageData(inflated.get(), inflatedLength)) {
                KILN_SAFE_RELEASE(image);
                log("ParticleSystem: \"textureImageData\" is not an image");
                return false;
            }
            // The image is cached under the texture name when there is one, otherwise under the
            // content key, so unnamed embedded images with different bytes get separate entries.
            const std::string key = textureName.empty()
                                        ? contentKey(inflated.get(), static_cast<size_t>(inflatedLength))
                                        : textureName;
            texture = cache ? cache->addImage(image, key) : nullptr;
            // This code drops its own image reference once the cache has been given the image.
            // With no cache, the image is simply released and the emitter stays untextured.
            image->release();
            if (texture) {
                setTexture(texture);
            }
        }
    }

    // An absent yCoordFlipped key means 1.
    _yCoordFlipped = d.count("yCoordFlipped") ? lookup(d, "yCoordFlipped").asInt() : 1;
    return true;
}

} // namespace kiln
