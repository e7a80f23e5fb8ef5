#pragma once
// A JSON file of the source tree (a scene, the manifest) as a test reads it:
// the document, or a discarded value (is_discarded()) when the file is
// missing or is not JSON, so that the test's own check says which file.
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace testsupport {

template <class J = nlohmann::json>
J readJsonFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return J::parse(text.str(), nullptr, false);
}

}  // namespace testsupport
