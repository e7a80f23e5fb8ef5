/*
 * Exercises the controller base without a network: a bare subclass counts the loads and shows that
 * reach it, and a recording listener notes what the base passes on. A test builds a controller
 * from a small JSON entry, calls the base hooks by hand in place of a network, then checks
 * counters, state, analytics reports and log lines. Clock, log capture and native bridge belong to
 * the fixture and are shared by all rows of a table, so the loops rewind or clear them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/World.h"
#include "tests/sdk/advertisement/AdsFixture.h"

namespace adstest {
namespace {

// The base with no network: load counts its requests, readiness is the base's.
class BareController : public AdvertBaseController {
public:
    // The base constructor runs before type, source and name are set, so a message it writes about
    // the entry cannot carry them; the warning for missing numbers names just the ad id.
    BareController(const platform::JsonValue& cfg, int type, const std::string& source = "Bare")
        : AdvertBaseController(cfg, "app", "desc", false) {
        m_type = type;
        m_source = source;
        m_controllerName = "BareController";
    }
    int loads = 0;
    int shows = 0;
    // Counts every request, including the reloads the base starts itself through this virtual
    // method; those are what the age and show-count tests measure.
    bool load(const HostObject& h, AdvertControllerListener* l) override {
        AdvertBaseController::load(h, l);
        ++loads;
        return true;
    }
    // A show refused by the base's age test is not counted, so shows tells how often an ad was
    // really accepted for display.
    bool show(const HostObject& h, AdvertControllerListener* l) override {
        bool ok = AdvertBaseController::show(h, l);
        if (ok) ++shows;
        return ok;
    }
};

// loadSecond is the age limit in tenths of a millisecond and showTimes the number of shows after
// which the base reloads; 0 switches either rule off.
platform::JsonValue entry(int loadSecond, int showTimes, const char* adid = "unit-1") {
    return {{"adid", adid}, {"loadSecond", loadSecond}, {"showTimes", showTimes}};
}

class RecordingControllerListener : public AdvertControllerListener {
public:
    std::vector<std::string> calls;
    void onAdLoaded(AdvertBaseController&) override { calls.push_back("loaded"); }
    void onAdShowed(AdvertBaseController&) override { calls.push_back("showed"); }
    void onAdClicked(AdvertBaseController&) override { calls.push_back("clicked"); }
    void onAdRewarded(AdvertBaseController&, const std::string& m) override { calls.push_back("rewarded " + m); }
    void onAdError(AdvertBaseController&, const VEMUString& e) override {
        calls.push_back("error " + VEMUUtil::text(e));
    }
    void onAdFinish(AdvertBaseController&) override { calls.push_back("finish"); }
};

class AdvertBaseControllerTest : public AdsTest {};

TEST_F(AdvertBaseControllerTest, ValidityFollowsTheAgeInTenthsOfAMillisecond) {
    struct Case {
        const char* name;
        int type;
        int loadSecond;
        bool loaded;      // a load finished at t = 0
        double age;       // seconds on the clock since then (negative: set back)
        bool valid;
    };
    const Case cases[] = {
        {"36000 is 3.6 s: 2 s old", 3, 36000, true, 2.0, true},
        {"36000 is 3.6 s: 4 s old", 3, 36000, true, 4.0, false},
        {"exactly at the limit", 3, 36000, true, 3.6, true},
        {"banner never grows old", 2, 5, true, 3600.0, true},
        {"loadSecond 0: no age test", 5, 0, true, 3600.0, true},
        {"negative loadSecond: no age test", 5, -3, true, 3600.0, true},
        {"never loaded", 3, 36000, false, 0.0, false},
        {"clock set back", 3, 36000, true, -60.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BareController controller(entry(c.loadSecond, 0), c.type);
        // The age counts from this hook. The row that skips it must fail even at age 0, because
        // its limit is above zero and nothing was loaded.
        if (c.loaded) controller.baseOnLoaded();
        clock->advance(c.age);
        capture->clear();
        EXPECT_EQ(controller.Loaded(), c.valid);
        EXPECT_EQ(controller.loads, c.valid ? 0 : 1) << "a too-old ad asks for a load";
        EXPECT_EQ(hasLine("VEMUMSG AdvertBaseController BareController ID unit-1 source Bare CacheTime touch, reload"),
                  !c.valid);
        // show runs the age test again and may ask for another load, so the load count has to be
        // checked before this line.
        EXPECT_EQ(controller.show(nullptr, nullptr), c.valid) << "show answers the age test too";
        // Rewinds the shared clock for the next row; for the set-back row this moves it 60 s
        // forward again.
        clock->advance(-c.age);
    }
}

// The reload comes with the show that brings the count up to showTimes and with each later one:
// for 2, the running totals after three shows are 0, 1, 2.
TEST_F(AdvertBaseControllerTest, ShowCountReload) {
    struct Case {
        const char* name;
        int type;
        int showTimes;
        std::vector<int> loadsAfterEachShow;
    };
    const Case cases[] = {
        {"showTimes 1: every show reloads", 3, 1, {1, 2, 3}},
        {"showTimes 2: at the second and later", 5, 2, {0, 1, 2}},
        {"showTimes 0: never", 3, 0, {0, 0, 0}},
        {"banner with showTimes 1: never", 2, 1, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BareController controller(entry(0, c.showTimes), c.type);
        controller.baseOnLoaded();
        std::vector<int> loads;
        for (int i = 0; i < 3; ++i) {
            // Calls the hook directly and not show(), so with the age test off the loads counted
            // are the show-count reloads alone.
            controller.baseOnShowed();
            loads.push_back(controller.loads);
        }
        EXPECT_EQ(loads, c.loadsAfterEachShow);
        // Asking for a reload does not restart the count. The bare load never finishes, so the
        // count runs on to 3 even in the rows that reload.
        EXPECT_EQ(controller.showTimes(), 3);
    }
    BareController reset(entry(0, 1), 3);
    reset.baseOnShowed();
    reset.baseOnLoaded();
    EXPECT_EQ(reset.showTimes(), 0) << "a finished load restarts the count";
}

TEST_F(AdvertBaseControllerTest, LoadAndShowModes) {
    RecordingControllerListener listener;
    BareController loaded(entry(0, 0), 3);
    loaded.baseOnLoaded();
    EXPECT_TRUE(loaded.loadAndShow(nullptr, &listener));
    EXPECT_EQ(loaded.shows, 1);
    EXPECT_EQ(loaded.loads, 0);

    // The limit must be above zero here: with loadSecond 0 a controller that never loaded passes
    // the age test, and loadAndShow would show at once instead of waiting for a load.
    BareController later(entry(36000, 0), 3);
    EXPECT_TRUE(later.loadAndShow(nullptr, &listener));
    EXPECT_EQ(later.loads, 2) << "the never-loaded age test's reload, then its own load";
    EXPECT_TRUE(later.ifLoadAndShow());
    later.baseOnLoaded();
    EXPECT_EQ(later.shows, 1) << "the finished load shows the ad";
    // Calling show() is not enough to end the mode; it lasts until the showed hook confirms the
    // display.
    EXPECT_TRUE(later.ifLoadAndShow());
    later.baseOnShowed();
    EXPECT_FALSE(later.ifLoadAndShow()) << "the shown event clears the mode";

    engine::World world;
    engine::GameObject& host = world.createObject("host");
    BareController closed(entry(36000, 0), 3);
    closed.loadAndShow(engine::Ref<engine::GameObject>(&host), &listener);
    EXPECT_TRUE(closed.close());
    EXPECT_FALSE(closed.hostObject());
    EXPECT_TRUE(closed.ifLoadAndShow()) << "close keeps the mode";
    closed.baseOnLoaded();
    EXPECT_EQ(closed.shows, 1) << "the arriving ad is shown, with no host object";
    EXPECT_FALSE(closed.hostObject());
}

// Each row runs one hook on a fresh controller. The report name joins source and type name, so
// Admob with type 3 gives Admob-Interstitial, and the parameters are key,value pairs joined by
// bars.
TEST_F(AdvertBaseControllerTest, HooksTellTheListenerThenReportTheirParametersInOrder) {
    struct Case {
        const char* name;
        std::function<void(AdvertBaseController&)> hook;
        const char* told;  // nullptr: the listener hears nothing
        std::string params;
        int state;
    };
    const std::string id = "reporter,unity|ad-id,unit-1|event-name,";
    // A message ends up as event-value for error, finish and dislike, while the rewarded message
    // reaches the listener but not the report. A dislike with text counts as a finish; without
    // text it is reported and the listener hears nothing.
    const Case cases[] = {
        {"request", [](auto& c) { c.baseOnRequest(); }, nullptr, id + "request", AdvertBaseController::STATE_IDLE},
        {"loaded", [](auto& c) { c.baseOnLoaded(); }, "loaded", id + "onAdReady", AdvertBaseController::STATE_LOADED},
        {"showed", [](auto& c) { c.baseOnShowed(); }, "showed", id + "onAdShow", AdvertBaseController::STATE_IDLE},
        {"clicked", [](auto& c) { c.baseOnClicked(); }, "clicked", id + "onAdClick", AdvertBaseController::STATE_IDLE},
        {"rewarded", [](auto& c) { c.baseOnRewarded("any message"); }, "rewarded any message", id + "onAdRewarded",
         AdvertBaseController::STATE_IDLE},
        {"error", [](auto& c) { c.baseOnError(std::string("no fill")); }, "error no fill",
         id + "onAdFailed|event-value,no fill", AdvertBaseController::STATE_ERROR},
        {"error none", [](auto& c) { c.baseOnError(std::nullopt); }, "error ", id + "onAdFailed",
         AdvertBaseController::STATE_ERROR},
        {"finish", [](auto& c) { c.baseOnFinish(std::string("AdClosed")); }, "finish",
         id + "onAdClosed|event-value,AdClosed", AdvertBaseController::STATE_IDLE},
        {"dislike", [](auto& c) { c.baseOnDislike(std::string("x")); }, "finish",
         id + "onSelected dislike|event-value,x", AdvertBaseController::STATE_IDLE},
        {"dislike none", [](auto& c) { c.baseOnDislike(std::nullopt); }, nullptr, id + "onSelected dislike",
         AdvertBaseController::STATE_IDLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::World world;
        engine::GameObject& host = world.createObject("host");
        RecordingControllerListener listener;
        BareController controller(entry(0, 0), 3, "Admob");
        controller.load(engine::Ref<engine::GameObject>(&host), &listener);
        // Drops whatever load() sent over the bridge, so that the single report expected below is
        // the hook's own.
        native->calls.clear();
        c.hook(controller);
        EXPECT_EQ(listener.calls, c.told ? std::vector<std::string>{c.told} : std::vector<std::string>{});
        auto sent = reports();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].name, "Admob-Interstitial");
        EXPECT_EQ(sent[0].params, c.params);
        EXPECT_EQ(controller.state(), c.state);
        // The ad is over after these rows, so the controller must let go of its host. A dislike
        // without text is left out because it does not end the ad.
        bool dropsHost = std::string(c.name) == "error" || std::string(c.name) == "error none" ||
                         std::string(c.name) == "finish" || std::string(c.name) == "dislike";
        EXPECT_EQ(static_cast<bool>(controller.hostObject()), !dropsHost);
    }
}

TEST_F(AdvertBaseControllerTest, ErrorSetsTheStateBeforeTellingAndLoadedTellsBeforeReporting) {
    // Looks at state and bridge from inside the callback, since the order of telling, reporting
    // and setting the state cannot be seen afterwards. reportsSeen starts at 99 so that a missing
    // callback fails the check for 0.
    struct Probe : AdvertControllerListener {
        const AdvertBaseController* c = nullptr;
        int stateSeen = 99;
        size_t reportsSeen = 99;
        const platform::RecordingNativeBridge* native = nullptr;
        void onAdLoaded(AdvertBaseController& x) override { reportsSeen = native->calls.size(), stateSeen = x.state(); }
        void onAdShowed(AdvertBaseController&) override {}
        void onAdClicked(AdvertBaseController&) override {}
        void onAdRewarded(AdvertBaseController&, const std::string&) override {}
        void onAdError(AdvertBaseController& x, const VEMUString&) override { stateSeen = x.state(); }
        void onAdFinish(AdvertBaseController&) override {}
    } probe;
    probe.native = native;
    BareController controller(entry(0, 0), 3);
    controller.load(nullptr, &probe);
    native->calls.clear();
    controller.baseOnLoaded();
    EXPECT_EQ(probe.reportsSeen, 0u);
    EXPECT_EQ(probe.stateSeen, AdvertBaseController::STATE_LOADED);
    controller.baseOnError(std::string("e"));
    EXPECT_EQ(probe.stateSeen, AdvertBaseController::STATE_ERROR);
}

// The two numbers do not take part: entries with 0, 0 and 5, 1 are equal. Ids are case-sensitive;
// two absent ids match each other, but an absent one never matches a present one, whichever side
// it is on.
TEST_F(AdvertBaseControllerTest, EqualsComparesTypeSourceAndConfiguredId) {
    auto none = platform::JsonValue{{"loadSecond", 0}, {"showTimes", 0}};
    BareController a(entry(0, 0, "x"), 3, "Admob"), same(entry(5, 1, "x"), 3, "Admob"), otherId(entry(0, 0, "y"), 3, "Admob"),
        otherType(entry(0, 0, "x"), 5, "Admob"), otherSource(entry(0, 0, "x"), 3, "Unity"), caseDiffers(entry(0, 0, "X"), 3, "Admob"),
        noneA(none, 3, "Admob"), noneB(none, 3, "Admob"), noneOtherSource(none, 3, "Unity");
    EXPECT_TRUE(a.Equals(same));
    EXPECT_FALSE(a.Equals(otherId));
    EXPECT_FALSE(a.Equals(otherType));
    EXPECT_FALSE(a.Equals(otherSource));
    EXPECT_FALSE(a.Equals(caseDiffers));
    EXPECT_TRUE(noneA.Equals(noneB));
    EXPECT_FALSE(noneA.Equals(a));
    EXPECT_FALSE(a.Equals(noneA));
    EXPECT_FALSE(noneA.Equals(noneOtherSource));
}

// A call writes one line for each base method it passes through. loadAndShow on a ready ad gives
// four, because it runs the age test itself and show() runs it again. loadSecond 0 keeps reload
// lines out.
TEST_F(AdvertBaseControllerTest, LogLinesOfEveryOperationAndHook) {
    struct Case {
        const char* name;
        std::function<void(AdvertBaseController&)> call;
        std::vector<std::string> suffixes;  // after "<name> ID <id> source <source>", in order
        bool error;                         // the first line goes to the error channel
    };
    const Case cases[] = {
        {"load", [](auto& c) { c.load(nullptr, nullptr); }, {" load called"}, false},
        {"Loaded", [](auto& c) { c.Loaded(); }, {" isload called"}, false},
        {"show", [](auto& c) { c.show(nullptr, nullptr); }, {" show called", " isload called"}, false},
        {"loadAndShow", [](auto& c) { c.loadAndShow(nullptr, nullptr); },
         {" loadandshow called", " isload called", " show called", " isload called"}, false},
        {"close", [](auto& c) { c.close(); }, {" close called"}, false},
        {"request", [](auto& c) { c.baseOnRequest(); }, {" baseOnRequest"}, false},
        {"loaded", [](auto& c) { c.baseOnLoaded(); }, {" baseOnLoaded "}, false},
        {"showed", [](auto& c) { c.baseOnShowed(); }, {" baseOnShowed "}, false},
        {"clicked", [](auto& c) { c.baseOnClicked(); }, {" baseOnClicked "}, false},
        {"rewarded", [](auto& c) { c.baseOnRewarded("m"); }, {" baseOnRewarded "}, false},
        {"error", [](auto& c) { c.baseOnError(std::string("no fill")); }, {" baseOnError no fill"}, true},
        {"error none", [](auto& c) { c.baseOnError(std::nullopt); }, {" baseOnError "}, true},
        {"finish", [](auto& c) { c.baseOnFinish(std::string("AdClosed")); }, {" baseOnFinish AdClosed"}, false},
        {"dislike none", [](auto& c) { c.baseOnDislike(std::nullopt); }, {" baseOnDislike "}, false},
    };
    // The element type is deduced from the list, so a plain nullptr beside the string would not
    // compile. The null round leaves adid out, and its lines have two spaces between ID and
    // source.
    for (const char* adid : {"unit-1", static_cast<const char*>(nullptr)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (adid ? "" : ", no adid"));
            platform::JsonValue cfg = adid ? entry(0, 0, adid) : platform::JsonValue{{"loadSecond", 0}, {"showTimes", 0}};
            BareController controller(cfg, 3);
            capture->clear();
            c.call(controller);
            std::vector<std::string> expected;
            for (const auto& suffix : c.suffixes)
                expected.push_back("VEMUMSG AdvertBaseController BareController ID " + std::string(adid ? adid : "") +
                                   " source Bare" + suffix);
            std::vector<std::string> written;
            for (const auto& text : texts())
                if (text.starts_with("VEMUMSG AdvertBaseController ")) written.push_back(text);
            EXPECT_EQ(written, expected);
            // Counts error lines from any component, not just the base, so a stray error fails the
            // row too.
            EXPECT_EQ(texts(platform::LogChannel::Error).size(), c.error ? 1u : 0u);
        }
    }
}

TEST_F(AdvertBaseControllerTest, EntryWithoutNumbersGetsZeroWithOneWarning) {
    BareController controller(platform::JsonValue{{"adid", "u"}, {"showTimes", "many"}}, 3);
    EXPECT_EQ(controller.validLoadSeconds(), 0);
    EXPECT_EQ(controller.validShowTimes(), 0);
    EXPECT_EQ(texts(platform::LogChannel::Warning),
              std::vector<std::string>{
                  "VEMUMSG AdvertBaseController adList entry u without integer loadSecond or showTimes, 0 used"});
    // A limit of 0 turns the age test off, so this controller counts as loaded although no load
    // ever ran.
    EXPECT_TRUE(controller.Loaded());
}

}  // namespace
}  // namespace adstest
