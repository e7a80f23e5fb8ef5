#pragma once
// What the three "TopOn" controllers share. Readiness is their own load
// state; load() asks the network for an ad unless a request is on its way,
// show() asks it to show once the base's checks pass. Each format says only
// which call of its format service loads and which shows.
#include "sdk/advertisement/AdvertBaseController.h"

class AdvertTopOnController : public AdvertBaseController {
public:
    bool load(const HostObject& hostObject, AdvertControllerListener* listener) override;
    bool Loaded() override;
    bool show(const HostObject& hostObject, AdvertControllerListener* listener) override;

protected:
    // `tag` is the controller's name and log tag; `loadLogName` names it in
    // the line of every request ("<loadLogName> load with <unit>").
    AdvertTopOnController(const platform::JsonValue& cfgObj, const std::string& appName, const std::string& appDesc,
                          bool ifDebug, int type, const char* tag, const char* loadLogName);

    virtual void requestLoad() = 0;
    virtual void requestShow() = 0;

private:
    const char* m_loadLogName;
};
