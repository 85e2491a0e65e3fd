/*
 * Declares the report an asset updater sends: an EventCustom carrying an EventCode and a raw
 * pointer back to the updater. It also holds two progress percentages, the asset id and message it
 * concerns, and the curl easy and multi codes of a failed transfer. Every value is fixed at
 * construction and read back through getters.
 */
#pragma once

#include <string>

#include "core/EventCustom.h"

namespace kiln::extension {

class AssetsManagerEx;

// One report of a manifest-driven updater, dispatched under its event name.
class EventAssetsManagerEx : public EventCustom {
public:
    enum class EventCode {
        ERROR_NO_LOCAL_MANIFEST,
        ERROR_DOWNLOAD_MANIFEST,
        ERROR_PARSE_MANIFEST,
        NEW_VERSION_FOUND,
        ALREADY_UP_TO_DATE,
        UPDATE_PROGRESSION,
        ASSET_UPDATED,
        ERROR_UPDATING,
        UPDATE_FINISHED,
        UPDATE_FAILED,
        ERROR_DECOMPRESS,
    };

    // Only the name, manager and code are required; the rest default to zero or empty, for a
    // report with no progress or failure to carry.
    EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager, const EventCode& code,
                         float percent = 0, float percentByFile = 0, const std::string& assetId = "",
                         const std::string& message = "", int curle_code = 0, int curlm_code = 0);

    EventCode getEventCode() const { return _code; }
    AssetsManagerEx* getAssetsManagerEx() const { return _manager; }
    std::string getMessage() const { return _message; }
    std::string getAssetId() const { return _assetId; }
    int getCURLECode() const { return _curle_code; }
    int getCURLMCode() const { return _curlm_code; }
    float getPercent() const { return _percent; }
    float getPercentByFile() const { return _percentByFile; }

private:
    EventCode _code;
    AssetsManagerEx* _manager;
    std::string _message;
    std::string _assetId;
    int _curle_code;
    int _curlm_code;
    float _percent;
    float _percentByFile;
};

} // namespace kiln::extension
