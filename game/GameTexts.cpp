#include "game/GameTexts.h"

#include "sdk/VEMULocalization.h"

namespace gametext {

std::string text(const std::string& id, const std::string& fallback) {
    std::string found = VEMULocalization::getString(id);
    const auto& table = VEMULocalization::m_stringData;
    return table && table->count(id) ? found : fallback;
}

std::string buttonTextId(const std::string& buttonName) {
    std::string id = buttonName;
    for (char& c : id)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return id;
}

}  // namespace gametext
