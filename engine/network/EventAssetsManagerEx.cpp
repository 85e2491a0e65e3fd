/*
 * Builds an updater report by passing the event name to EventCustom and storing the manager, code,
 * percentages, asset id, message and curl codes exactly as given.
 */
#include "network/EventAssetsManagerEx.h"

namespace kiln::extension {

EventAssetsManagerEx::EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager,
                                           const EventCode& code, float percent, float percentByFile,
                                           const std::string& assetId, const std::string& message, int curle_code,
                                           int curlm_code)
    : EventCustom(eventName),
      _code(code),
      _manager(manager),
      _message(message),
      _assetId(assetId),
      _curle_code(curle_code),
      _curlm_code(curlm_code),
      _percent(percent),
      _percentByFile(percentByFile) {}

} // namespace kiln::extension
