/*
 * Drives the privacy choices from VEMUManager::setPrivacy through to simulated ad servers and
 * checks what arrives there. One test runs a table of choices against each network in
 * adNetworkTable, loading and showing one interstitial per network. The others cover storage in
 * the preferences, delivery around network start, and reading back bad stored values. Work is
 * asynchronous, so settle() has to run before a server or the presenter is inspected.
 */
#include <gtest/gtest.h>

#include "sdk/VEMUManager.h"
#include "tests/sdk/advertisement/AdsDocuments.h"
#include "tests/sdk/advertisement/AdsFixture.h"

namespace adstest {
namespace {

class PrivacyTest : public AdsTest {
protected:
    platform::ads::SimAdServer& server(const std::string& network) { return hub().network(network)->server(); }
};

// What each set of choices does to every network's requests and shown ads.
TEST_F(PrivacyTest, ChoicesDecidePersonalisedAdsAndTheDeviceIdOnEveryNetwork) {
    struct Case {
        const char* name;
        VEMUPrivacy privacy;
        bool personalised;
        bool deviceId;
    };
    // Values are positional: consent, childDirected, underAgeOfConsent, doNotSell; those left out
    // keep their defaults. The two outcomes are independent: do-not-sell turns off personalisation
    // yet still sends the device id, while either age flag removes both, even with consent
    // granted.
    const Case cases[] = {
        {"nothing said", {}, false, true},
        {"consent granted", {VEMUConsent::Granted}, true, true},
        {"consent denied", {VEMUConsent::Denied}, false, true},
        {"granted, do not sell", {VEMUConsent::Granted, false, false, true}, false, true},
        {"granted, child-directed", {VEMUConsent::Granted, true}, false, false},
        {"granted, under the age of consent", {VEMUConsent::Granted, false, true}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old manager and network state go first and the choices are set before makeManager,
        // so each case's networks start with its own choices.
        AdvertManager::destroyInstance();
        AdvertNetworks::resetForTests(true);
        VEMUManager::setPrivacy(c.privacy);
        // Builds a comma-separated list with one placement per network, named after the network,
        // which is why getPlacement(network) finds it below.
        std::string places;
        for (const auto& n : platform::ads::adNetworkTable())
            places += (places.empty() ? "" : ",") + place(n.name, "Interstitial", unit(n.sourceKey, "u"));
        AdvertManager* manager = makeManager(document(kAllVendors, "[" + places + "]"));
        for (const auto& n : platform::ads::adNetworkTable()) {
            const std::string network = n.name;
            SCOPED_TRACE(network);
            AdvertPlacement& p = *manager->getPlacement(network);
            p.load(nullptr);
            p.isLoaded();
            settle();
            // Must be fatal: back() on an empty list is undefined behaviour.
            ASSERT_FALSE(server(network).requests().empty());
            const auto& request = server(network).requests().back();
            EXPECT_EQ(request.personalised, c.personalised);
            // nullopt means the request carries no device id at all, which differs from an empty
            // one.
            EXPECT_EQ(request.deviceId, c.deviceId ? std::optional<std::string>("device-1") : std::nullopt);
            ASSERT_TRUE(p.show(nullptr));
            settle();
            auto shown = hub().headlessPresenter()->onScreen();
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].privacy.personalised(), c.personalised);
            EXPECT_EQ(shown[0].privacy.childDirected, c.privacy.childDirected);
            // Closes this ad so that the next network again finds exactly one on screen.
            hub().headlessPresenter()->finishAll();
            settle();
        }
    }
}

// Stored in the preferences and handed to every network before it starts;
// a change reaches the running networks at once.
TEST_F(PrivacyTest, StoredHandedAtStartBeforeTheNetworksStartAndWhenChanged) {
    // The -1 fallbacks below can't be mistaken for a stored value, so a missing key fails the
    // check.
    VEMUManager::setPrivacy({VEMUConsent::Granted, false, true, false});
    EXPECT_EQ(prefs->getInt("privacy_consent", -1), 1);
    EXPECT_EQ(prefs->getInt("privacy_underageofconsent", -1), 1);
    platform::ProcessState::resetAll();  // a new run reads the preferences
    EXPECT_EQ(VEMUManager::privacy(), (VEMUPrivacy{VEMUConsent::Granted, false, true, false}));

    makeManager(document(kAllVendors, "[]"));
    const auto& calls = hub().topOn().server().calls();
    // rfind with position 0 matches only at the start of the string, so this finds the first call
    // with that prefix.
    const auto privacyAt = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.rfind("setPrivacy", 0) == 0; });
    const auto initAt = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.rfind("initSDK", 0) == 0; });
    ASSERT_NE(privacyAt, calls.end());
    EXPECT_LT(privacyAt, initAt) << "handed before the network starts";
    EXPECT_EQ(*privacyAt, "setPrivacy consent granted childDirected 0 underAgeOfConsent 1 doNotSell 0");

    // Replaces the whole set instead of merging: underAgeOfConsent was true above and is logged as
    // False below.
    VEMUManager::setPrivacy({VEMUConsent::Denied});
    for (const auto& n : platform::ads::adNetworkTable())
        EXPECT_EQ(server(n.name).privacy().consent, platform::ads::AdConsent::Denied) << n.name;
    EXPECT_TRUE(hasLine("VEMUMSG VEMUManager adver setPrivacy consent denied childDirected False underAgeOfConsent "
                        "False doNotSell False"));
}

// Preferences written by something else: a wrong type or value is the
// documented default with one warning line, never a crash.
TEST_F(PrivacyTest, StoredValuesOfTheWrongTypeOrRangeReadAsTheDefaults) {
    // Three of the four entries are bad: text where an integer belongs, 5 for a flag, and "1" as a
    // string, which is not converted. The valid doNotSell still reads as true, so one bad entry
    // doesn't discard the rest.
    prefs->setString("privacy_consent", "yes");
    prefs->setInt("privacy_childdirected", 5);
    prefs->setString("privacy_underageofconsent", "1");
    prefs->setInt("privacy_donotsell", 1);
    EXPECT_EQ(VEMUManager::privacy(), (VEMUPrivacy{VEMUConsent::Unknown, false, false, true}));
    EXPECT_EQ(texts(platform::LogChannel::Warning).size(), 3u);
    EXPECT_TRUE(hasLine("VEMUMSG VEMUManager adver privacy preference privacy_consent is not an integer from 0 to 2, "
                        "unknown used"));
    VEMUManager::privacy();
    EXPECT_EQ(texts(platform::LogChannel::Warning).size(), 3u) << "read once per run";
}

}  // namespace
}  // namespace adstest
