#pragma once
// The game's visible texts beyond the five labels that GameUI fills: button
// captions, the first level's aim hint and the ad overlay's captions, each
// from the string tables ("localizations/string" holds their ids).
#include <string>

namespace gametext {

// Ids of the texts below (the game's string table defines each).
inline constexpr const char* kAimHint = "aimhint";
inline constexpr const char* kAdBanner = "adbanner";
inline constexpr const char* kAdInterstitial = "adinterstitial";
inline constexpr const char* kAdRewarded = "adrewarded";

// The text of `id` in the selected language (VEMULocalization::getString),
// or `fallback` when the tables lack the id (after getString's error line).
std::string text(const std::string& id, const std::string& fallback);

// The caption id of a button: its object's name in lower case ("Play" ->
// "play"); the scene's label stays when the tables lack it.
std::string buttonTextId(const std::string& buttonName);

}  // namespace gametext
