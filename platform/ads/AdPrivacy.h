#pragma once
// The player's privacy choices as every simulated network receives them.
//
// personalised(): ads may be chosen by the player's profile only with
// consent granted and nothing restricting it. sendsDeviceId(): no device id
// goes into an ad request for a child-directed app or a player under the age
// of consent.
#include <string>

namespace platform::ads {

enum class AdConsent { Unknown, Granted, Denied };

const char* adConsentName(AdConsent consent);  // "unknown", "granted", "denied"

struct AdPrivacy {
    AdConsent consent = AdConsent::Unknown;
    bool childDirected = false;
    bool underAgeOfConsent = false;
    bool doNotSell = false;

    bool personalised() const {
        return consent == AdConsent::Granted && !childDirected && !underAgeOfConsent && !doNotSell;
    }
    bool sendsDeviceId() const { return !childDirected && !underAgeOfConsent; }
    // "consent granted childDirected 0 underAgeOfConsent 0 doNotSell 0", for journals.
    std::string text() const;
    bool operator==(const AdPrivacy&) const = default;
};

}  // namespace platform::ads
