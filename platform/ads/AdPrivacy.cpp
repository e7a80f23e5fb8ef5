/*
 * Turns the privacy choices into the fixed wording used in journals.
 */
#include "platform/ads/AdPrivacy.h"

namespace platform::ads {

const char* adConsentName(AdConsent consent) {
    switch (consent) {
        case AdConsent::Granted: return "granted";
        case AdConsent::Denied: return "denied";
        case AdConsent::Unknown: break;
    }
    return "unknown";
}

std::string AdPrivacy::text() const {
    auto flag = [](bool b) { return b ? "1" : "0"; };
    // Consent denied with only doNotSell set gives "consent denied childDirected 0
    // underAgeOfConsent 0 doNotSell 1".
    return std::string("consent ") + adConsentName(consent) + " childDirected " + flag(childDirected) +
           " underAgeOfConsent " + flag(underAgeOfConsent) + " doNotSell " + flag(doNotSell);
}

}  // namespace platform::ads
