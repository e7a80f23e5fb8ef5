#pragma once
// The player's privacy choices, set by the game at any time with
// VEMUManager::setPrivacy (before or after init()) and read back with
// VEMUManager::privacy(). They are stored in the preferences, so they hold
// across runs, and handed to every ad network when the ad manager starts the
// networks and again whenever they change. docs/ads.md ("Privacy") says what
// each one does to the ads.
//
//   consent            Granted / Denied / Unknown (the player has not said):
//                      ads are personalised only when Granted and none of
//                      the three flags below is set.
//   childDirected      the game is meant for children: non-personalised ads,
//                      and no device id in any ad request.
//   underAgeOfConsent  the player is below the age of consent: the same.
//   doNotSell          the player opted out of the sale of their data:
//                      non-personalised ads (the device id is still sent).
//
// Defaults (nothing stored, or a stored value of the wrong type or range,
// which writes one warning line): Unknown and false, false, false.
enum class VEMUConsent { Unknown, Granted, Denied };

struct VEMUPrivacy {
    VEMUConsent consent = VEMUConsent::Unknown;
    bool childDirected = false;
    bool underAgeOfConsent = false;
    bool doNotSell = false;

    bool operator==(const VEMUPrivacy&) const = default;
};
