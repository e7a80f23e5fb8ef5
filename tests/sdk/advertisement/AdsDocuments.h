/*
 * Puts together ad configuration JSON by joining text, from the inside out: unit() results go into
 * place(), and places go into document(). Arguments are inserted without escaping, so a quote in a
 * name would break the JSON.
 */
#pragma once
// Ad configuration documents for the tests.
#include <string>

namespace adstest {

inline const std::string kTopOnKey = "k3y-of-topon-7fa1c09e";
// The first vendor's appid holds two parts joined by "|", the second being the key above, which
// must therefore be defined first.
inline const std::string kAllVendors = R"([{"name":"TopOn","appid":"topon-app|)" + kTopOnKey +
                                       R"("},{"name":"Admob","appid":"admob-app"},{"name":"Unity","appid":"unity-game"}])";

// Both arguments must be complete arrays with their brackets.
inline std::string document(const std::string& vendors, const std::string& places) {
    return R"({"vendorList":)" + vendors + R"(,"placeList":)" + places + "}";
}

inline std::string unit(const std::string& source, const std::string& adid, int loadSecond = 0, int showTimes = 0) {
    return R"({"source":")" + source + R"(","adid":")" + adid + R"(","loadSecond":)" + std::to_string(loadSecond) +
           R"(,"showTimes":)" + std::to_string(showTimes) + "}";
}

// Takes units as comma-separated objects without brackets, since they are added here; empty text
// gives an empty adList.
inline std::string place(const std::string& name, const std::string& type, const std::string& units,
                         const std::string& playModel = "Priority", int launchTime = 0, bool show = true) {
    return R"({"name":")" + name + R"(","type":")" + type + R"(","playModel":")" + playModel +
           R"(","launchTime":)" + std::to_string(launchTime) + R"(,"show":)" + (show ? "true" : "false") +
           R"(,"adList":[)" + units + "]}";
}

}  // namespace adstest
