#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace kiln {

class Ref;

// Maps a class name to a creator, so that loaders of editor data can build
// objects whose class the data names. Registration is explicit: each area
// calls its registration function at start-up.
class ObjectFactory {
public:
    using Instance = Ref* (*)();
    using InstanceFunc = std::function<Ref*()>;

    struct TInfo {
        TInfo();
        // Registers a copy of itself with the factory.
        TInfo(const std::string& type, Instance ins);
        TInfo(const std::string& type, const InstanceFunc& func);
        TInfo(const TInfo& other);
        TInfo& operator=(const TInfo& other);
        ~TInfo();

        std::string _class;
        Instance _fun = nullptr;
        InstanceFunc _func;
    };

    static ObjectFactory* getInstance();

    virtual ~ObjectFactory();

    // Keeps the first record of a name; later ones are ignored.
    void registerType(const TInfo& t);
    // The creator's result (not retained), or null for an unknown name.
    Ref* createObject(const std::string& name);
    bool isRegistered(const std::string& name) const;

    static ObjectFactory* _sharedFactory;

protected:
    ObjectFactory() = default;

private:
    std::unordered_map<std::string, TInfo> _typeMap;
};

}  // namespace kiln
