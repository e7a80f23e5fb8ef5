// VEMUManager's privacy calls: the choices in the preferences, handed to the
// ad networks.
#include <optional>

#include "platform/ProcessState.h"
#include "platform/Services.h"
#include "sdk/VEMUManager.h"
#include "sdk/advertisement/AdvertNetworks.h"

namespace {
using U = VEMUUtil;

// Stores the privacy choices as small integers, keeps a copy in memory and passes them to the ad
// networks. setPrivacy writes, caches and then applies, while privacy reads the preferences only
// when no copy is held. Missing or unusable values fall back one by one, so a single bad key does
// not affect the others.
constexpr const char* kConsentKey = "privacy_consent";  // 0 unknown, 1 granted, 2 denied
constexpr const char* kChildKey = "privacy_childdirected";        // 0 or 1
constexpr const char* kUnderAgeKey = "privacy_underageofconsent";  // 0 or 1
constexpr const char* kDoNotSellKey = "privacy_donotsell";        // 0 or 1

std::optional<VEMUPrivacy>& cached() {
    // A local static is built at the first call, so it does not depend on the order in which
    // globals are initialised.
    static std::optional<VEMUPrivacy> value;
    return value;
}

// The stored integer of `key` when it is one of 0 .. `highest`; absent: none
// without a line; anything else: none with one warning line.
std::optional<int> storedChoice(const char* key, int highest, const char* fallback) {
    platform::Preferences& prefs = platform::Services::prefs();
    if (!prefs.hasKey(key)) return std::nullopt;
    // A value stored as text is refused even if it consists of digits.
    if (!prefs.getString(key)) {
        const int64_t value = prefs.getInt(key, -1);
        // The range is checked on 64 bits before the cast. Otherwise 4294967297 would narrow to 1
        // and read as granted consent.
        if (value >= 0 && value <= highest) return static_cast<int>(value);
    }
    U::VEMULog(U::LOG_TYPE_WARNING, VEMUManager::TAG,
               std::string("privacy preference ") + key + " is not an integer from 0 to " + std::to_string(highest) +
                   ", " + fallback + " used");
    return std::nullopt;
}

VEMUPrivacy readStored() {
    VEMUPrivacy p;
    // With no usable value, consent keeps the one VEMUPrivacy starts with. The word "unknown"
    // passed here only goes into the warning.
    if (auto consent = storedChoice(kConsentKey, 2, "unknown"))
        p.consent = *consent == 1 ? VEMUConsent::Granted : *consent == 2 ? VEMUConsent::Denied : VEMUConsent::Unknown;
    p.childDirected = storedChoice(kChildKey, 1, "false").value_or(0) == 1;
    p.underAgeOfConsent = storedChoice(kUnderAgeKey, 1, "false").value_or(0) == 1;
    p.doNotSell = storedChoice(kDoNotSellKey, 1, "false").value_or(0) == 1;
    return p;
}

const char* consentName(VEMUConsent consent) {
    switch (consent) {
        case VEMUConsent::Granted: return "granted";
        case VEMUConsent::Denied: return "denied";
        case VEMUConsent::Unknown: break;
    }
    return "unknown";
}

// The constant exists so that the reset is registered during static initialisation. Emptying the
// copy makes the next privacy call read the preferences again.
[[maybe_unused]] const bool kReset =
    platform::ProcessState::add("VEMUManager privacy", platform::ProcessState::kState, [] { cached().reset(); });
}  // namespace

void VEMUManager::setPrivacy(const VEMUPrivacy& privacy) {
    platform::Preferences& prefs = platform::Services::prefs();
    // These numbers must match the decoding in readStored.
    prefs.setInt(kConsentKey, privacy.consent == VEMUConsent::Granted  ? 1
                              : privacy.consent == VEMUConsent::Denied ? 2
                                                                       : 0);
    prefs.setInt(kChildKey, privacy.childDirected ? 1 : 0);
    prefs.setInt(kUnderAgeKey, privacy.underAgeOfConsent ? 1 : 0);
    prefs.setInt(kDoNotSellKey, privacy.doNotSell ? 1 : 0);
    // The copy is replaced before the networks are told, so a privacy call made from there on
    // returns the new choices.
    cached() = privacy;
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG,
               std::string("setPrivacy consent ") + consentName(privacy.consent) + " childDirected " +
                   U::boolText(privacy.childDirected) + " underAgeOfConsent " + U::boolText(privacy.underAgeOfConsent) +
                   " doNotSell " + U::boolText(privacy.doNotSell));
    AdvertNetworks::applyPrivacy(privacy);
}

VEMUPrivacy VEMUManager::privacy() {
    if (!cached()) cached() = readStored();
    return *cached();
}
