/*
 * Fetches texts through VEMULocalization and derives a button's text id from its object's name.
 */
#include "game/GameTexts.h"

#include "platform/TextCase.h"
#include "sdk/VEMULocalization.h"

namespace gametext {

std::string text(const std::string& id, const std::string& fallback) {
    return VEMULocalization::getStringOr(id, fallback);
}

std::string buttonTextId(const std::string& buttonName) { return platform::text::lower(buttonName); }

}  // namespace gametext
