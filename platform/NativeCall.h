#pragma once
// The record of one native-bridge call, as every bridge writes it:
// {"kind": "native", "class": ..., "method": ..., "args": [...]} with none
// as null, strings as strings and numbers as numbers.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/NativeBridge.h"

namespace platform {

nlohmann::ordered_json nativeCallEvent(const std::string& className, const std::string& method,
                                       const std::vector<NativeArg>& args);

}  // namespace platform
