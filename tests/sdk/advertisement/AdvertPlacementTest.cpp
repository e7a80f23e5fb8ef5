/*
 * Drives AdvertPlacement through fake controllers and checks what it asks of them, writes to the
 * log, stores in the preferences and tells its listener. A test builds a placement with make(),
 * sets which fakes are ready, calls the placement, then fires baseOn... hooks on a fake to play
 * the network's part. The fakes write to one shared journal, so the order of calls across
 * controllers can be compared as a list. Some answers go through a queue and are heard only after
 * deliver(). The last test builds real controllers from a JSON document instead.
 */
#include <gtest/gtest.h>

#include "engine/World.h"
#include "sdk/advertisement/admob/AdvertAdmobInterstitialController.h"
#include "tests/sdk/advertisement/AdsDocuments.h"
#include "tests/sdk/advertisement/AdsFixture.h"

namespace adstest {
namespace {

// A controller whose readiness the test sets; it records what is asked of it.
class FakeController : public AdvertBaseController {
public:
    // The unit id follows the index, so the fake at index 0 has unit u0, the id the watchdog's log
    // line is expected to name.
    FakeController(std::vector<std::string>& journal, int index)
        : AdvertBaseController(platform::JsonValue{{"adid", "u" + std::to_string(index)}, {"loadSecond", 0},
                                                   {"showTimes", 0}},
                               "app", "desc", false),
          m_journal(journal),
          m_index(index) {
        // Source and type together give the tag under which events are reported, here
        // "Fake-Interstitial", which the watchdog test looks up.
        m_type = AdvertManager::ADTYPE_INTERSTITIAL;
        m_source = "Fake";
        m_controllerName = "Fake";
    }
    // Loaded() answers from this flag alone, so firing baseOnLoaded() on a fake does not make it
    // ready; a test has to set the flag.
    bool ready = false;
    bool load(const HostObject& h, AdvertControllerListener* l) override {
        AdvertBaseController::load(h, l);
        note("load");
        // Like show, loadAndShow and close below, this answers true whatever happens. A false from
        // the placement therefore comes from its own checks or from the ready flags.
        return true;
    }
    bool Loaded() override {
        note("Loaded");
        return ready;
    }
    bool show(const HostObject& h, AdvertControllerListener* l) override {
        keep(h, l);
        note("show");
        return true;
    }
    bool loadAndShow(const HostObject& h, AdvertControllerListener* l) override {
        keep(h, l);
        note("loadAndShow");
        return true;
    }
    bool close() override {
        note("close");
        return true;
    }

private:
    // Entries have the form "show 0": the call, one space, the index. shown() and the expected
    // lists depend on this exact form.
    void note(const char* what) { m_journal.push_back(std::string(what) + " " + std::to_string(m_index)); }
    std::vector<std::string>& m_journal;
    int m_index;
};

class AdvertPlacementTest : public AdsTest {
protected:
    // Builds a placement with count fakes, indexed from 0 in the order they are appended. Both
    // fakes and allReady() refer to the newest placement only, so a test with two placements must
    // finish with the fakes of the first before building the second.
    AdvertPlacement& make(int showType, int count, int launchTimes = 0, bool ifShow = true,
                          const std::string& position = "pos") {
        auto p = std::make_unique<AdvertPlacement>(AdvertManager::ADTYPE_INTERSTITIAL, position, showType, launchTimes,
                                                   ifShow, false);
        // Drops only the raw pointers; the earlier fakes are still owned by their placements.
        fakes.clear();
        for (int i = 0; i < count; ++i) {
            auto c = std::make_unique<FakeController>(journal, i);
            // The pointer has to be taken before the move, which leaves c empty.
            fakes.push_back(c.get());
            p->appendController(std::move(c));
        }
        placements.push_back(std::move(p));
        // The placement lives on the heap, so this reference stays valid when the vector grows in
        // a later call.
        return *placements.back();
    }
    void allReady() {
        for (auto* f : fakes) f->ready = true;
    }
    // Picks the entries that begin with "show "; the match at position 0 keeps out "loadAndShow
    // 0", and the space ends the word.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const auto& j : journal)
            if (j.rfind("show ", 0) == 0) out.push_back(j);
        return out;
    }

    // Declared before placements, so it is destroyed after them and the references held by the
    // fakes stay good to the end.
    std::vector<std::string> journal;
    std::vector<FakeController*> fakes;
    std::vector<std::unique_ptr<AdvertPlacement>> placements;
};

// The expected journal has two parts. First all three controllers are asked whether they are
// loaded; one yes is enough to go on. Then the walk starts at index 0: it is not loaded, so it
// gets a load, and the walk moves to index 1, which is ready and is shown. Index 2 is not reached
// in the second part.
TEST_F(AdvertPlacementTest, PriorityWithOnlyTheSecondLoadedReloadsTheFirstAndShowsTheSecond) {
    AdvertPlacement& p = make(AdvertPlacement::SHOWTYPE_PRIORITY, 3);
    fakes[1]->ready = true;
    ASSERT_TRUE(p.show(nullptr));
    EXPECT_EQ(journal, (std::vector<std::string>{"Loaded 0", "Loaded 1", "Loaded 2", "Loaded 0", "load 0", "Loaded 1",
                                                 "show 1"}));
    EXPECT_TRUE(hasLine("VEMUMSG AdvertPlacement adver AdvertPlacement show get show index 0"));
    EXPECT_TRUE(hasLine("VEMUMSG AdvertPlacement adver AdvertPlacement show index 0 Loaded false"));
    EXPECT_EQ(p.lastIndex(), 1);
}

// Four shows over three controllers start at 0, 1, 2 and, after wrapping, 0 again.
TEST_F(AdvertPlacementTest, RotateAcrossShowsAndAcrossARestart) {
    AdvertPlacement& p = make(AdvertPlacement::SHOWTYPE_ROTATE, 3);
    allReady();
    std::vector<int> starts;
    for (int i = 0; i < 4; ++i) {
        journal.clear();
        ASSERT_TRUE(p.show(nullptr));
        starts.push_back(p.lastIndex());
        // The ad must be finished before the next round, because a placement refuses a show while
        // its full-screen ad is still up.
        fakes[static_cast<size_t>(p.lastIndex())]->baseOnFinish(std::string("closed"));
        if (i == 1) {
            // The stored index trails by one: after the show at 1 the preference holds 0.
            EXPECT_EQ(prefs->getInt("last_show_index_pos", -1), 0) << "after the shows at 0 and 1";
        }
    }
    EXPECT_EQ(starts, (std::vector<int>{0, 1, 2, 0}));

    // A new run: a fresh placement reads the stored index (0 after shows 0, 1).
    prefs->setInt("last_show_index_pos", 0);
    // With 0 stored and three controllers, the first show of the new placement goes to index 1,
    // the one after the stored index.
    AdvertPlacement& next = make(AdvertPlacement::SHOWTYPE_ROTATE, 3);
    allReady();
    ASSERT_TRUE(next.show(nullptr));
    EXPECT_EQ(next.lastIndex(), 1);
}

// A full-screen ad on screen: a second show is refused with one line until
// the ad closes, fails, or the watchdog closes it (the game then hears the
// finish it waits for, as after a real close).
TEST_F(AdvertPlacementTest, OneFullScreenAdAtATimeAndAWatchdogForTheCloseThatNeverComes) {
    // The expected text must match the written line in full, including the placement name "pos"
    // given by make().
    const std::string refused = "VEMUMSG AdvertPlacement adver AdvertPlacement show refused, a full-screen ad of "
                                "placement pos is on screen";
    struct Case {
        const char* name;
        double configured;  // 0: the default
        // Empty for the watchdog rows, which makes the loop move the clock instead of ending the
        // ad itself.
        std::function<void(FakeController&, platform::ManualClock&)> end;
        double watchdogAfter;  // -1: the ad ends by itself
    };
    const Case cases[] = {
        {"closed", 0, [](FakeController& c, auto&) { c.baseOnFinish(std::string("closed")); }, -1},
        {"failed", 0, [](FakeController& c, auto&) { c.baseOnError(std::string("show failed")); }, -1},
        {"watchdog, default time", 0, nullptr, 120},
        {"watchdog, configured time", 5, nullptr, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The times are static in AdvertManager, so they are set again for each row; a configured
        // value of 0 stands for the default constant here.
        AdvertManager::setSafetyTimes(c.configured > 0 ? c.configured : AdvertManager::kDefaultCloseWatchdogSeconds,
                                      AdvertManager::kDefaultRequestSilenceSeconds);
        // Cleared for each row so that the counts of exactly one line below cover this row only.
        capture->clear();
        journal.clear();
        RecordingListener listener;
        // Both controllers are ready, so the second show is refused because an ad is up and not
        // because there is nothing to show.
        AdvertPlacement& p = make(AdvertPlacement::SHOWTYPE_PRIORITY, 2);
        allReady();
        ASSERT_TRUE(p.show(nullptr, &listener));
        EXPECT_EQ(p.fullScreenOnScreen(), fakes[0]);
        RecordingListener second;
        EXPECT_FALSE(p.show(nullptr, &second));
        EXPECT_EQ(countLines(refused), 1u);
        EXPECT_TRUE(second.calls.empty()) << "heard from the queue, not inside show()";
        // show() has already returned false by now; the listener of the refused call gets its
        // error only when the queue runs.
        deliver();
        EXPECT_EQ(second.calls, std::vector<std::string>{"error 3 pos"});
        EXPECT_EQ(shown(), std::vector<std::string>{"show 0"}) << "no second ad over the first";

        if (c.end) {
            c.end(*fakes[0], *clock);
        } else {
            // Checks both sides of the limit: with 120 s the clock stands at 119.5 s and then at
            // 120.5 s, with 5 s at 4.5 s and then 5.5 s. deliver() runs the queue after each step.
            clock->advance(c.watchdogAfter - 0.5);
            deliver();
            EXPECT_EQ(p.fullScreenOnScreen(), fakes[0]) << "not yet";
            clock->advance(1.0);
            deliver();
            const std::string line = "VEMUMSG AdvertPlacement adver  placement pos full-screen ad of Fake unit u0 not "
                                     "closed after " +
                                     std::to_string(static_cast<int>(c.watchdogAfter)) + " s, closed by the watchdog";
            EXPECT_EQ(countLines(line), 1u);
            // The fake reported nothing itself, so this single call comes from the watchdog's
            // close.
            EXPECT_EQ(listener.calls, std::vector<std::string>{"finished 3 pos"});
            EXPECT_EQ(adEvents("Fake-Interstitial").back(), "onAdClosed");
        }
        EXPECT_EQ(p.fullScreenOnScreen(), nullptr);
        // Once the first ad is gone a new show is accepted. It is finished straight away so that
        // the row ends with nothing on screen.
        EXPECT_TRUE(p.show(nullptr));
        fakes[0]->baseOnFinish(std::string("closed"));
    }
}

// "adclosewatchdog" 0 is off: a full-screen ad stays until its own close.
TEST_F(AdvertPlacementTest, AWatchdogOfZeroNeverClosesTheAd) {
    AdvertManager::setSafetyTimes(0, AdvertManager::kDefaultRequestSilenceSeconds);
    RecordingListener listener;
    AdvertPlacement& p = make(AdvertPlacement::SHOWTYPE_PRIORITY, 2);
    allReady();
    ASSERT_TRUE(p.show(nullptr, &listener));
    // The steps are one frame at 60 frames a second, one second and one day, added up on the same
    // clock.
    for (double seconds : {1.0 / 60, 1.0, 86400.0}) {
        clock->advance(seconds);
        deliver();
    }
    EXPECT_EQ(p.fullScreenOnScreen(), fakes[0]) << "still on screen a day later";
    // rfind with start 0 gives 0 only when the call begins with "finished", so other calls may
    // occur but no finish.
    for (const std::string& call : listener.calls) EXPECT_NE(call.rfind("finished", 0), 0u) << call;
    fakes[0]->baseOnFinish(std::string("closed"));
    EXPECT_EQ(p.fullScreenOnScreen(), nullptr);
    // The times are static, so the defaults are put back for whatever runs next.
    AdvertManager::setSafetyTimes(AdvertManager::kDefaultCloseWatchdogSeconds,
                                  AdvertManager::kDefaultRequestSilenceSeconds);
}

// Covers where a show starts for each play model and stored index. Rotation starts at 0 when
// nothing is stored, when the stored index is out of range and when it is the last one, as with 2
// of 3 controllers. Priority and the unknown model 7 start at 0 even with 1 stored.
TEST_F(AdvertPlacementTest, StartIndexTable) {
    struct Case {
        const char* name;
        int showType;
        int count;
        int stored;  // -1: nothing stored
        int start;
    };
    const Case cases[] = {
        {"rotate, stored index past the end", AdvertPlacement::SHOWTYPE_ROTATE, 2, 5, 0},
        {"rotate, stored last index wraps", AdvertPlacement::SHOWTYPE_ROTATE, 3, 2, 0},
        {"rotate, fresh install", AdvertPlacement::SHOWTYPE_ROTATE, 3, -1, 0},
        {"rotate, negative stored", AdvertPlacement::SHOWTYPE_ROTATE, 3, -4, 0},
        {"random with one controller", AdvertPlacement::SHOWTYPE_RANDOM, 1, -1, 0},
        {"priority ignores the preference", AdvertPlacement::SHOWTYPE_PRIORITY, 3, 1, 0},
        {"unknown play model is priority", 7, 3, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one preference store, so the value of the previous row must go before a
        // row that stores nothing.
        prefs->remove("last_show_index_pos");
        if (c.stored != -1) prefs->setInt("last_show_index_pos", c.stored);
        AdvertPlacement& p = make(c.showType, c.count);
        // Asking five times must give the same answer: reading the start index does not move the
        // rotation on.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(p.CurrentShowIndexByShowType(), c.start);
    }
    // Only the range 0 to 2 is checked over 20 draws, not their spread, so the result does not
    // depend on the random sequence.
    AdvertPlacement& random = make(AdvertPlacement::SHOWTYPE_RANDOM, 3);
    for (int i = 0; i < 20; ++i) {
        int index = random.CurrentShowIndexByShowType();
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 3);
    }
}

// A placement opens once the run count reaches its limit: with limit 3, run 2 is refused while
// runs 3 and 4 proceed. Limits 0 and -1 let even run 0 through.
TEST_F(AdvertPlacementTest, LaunchTimeGating) {
    struct Case {
        int limit;
        int runCount;
        bool proceeds;
    };
    const Case cases[] = {{3, 2, false}, {3, 3, true}, {3, 4, true}, {0, 0, true}, {-1, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + " at run " + std::to_string(c.runCount));
        VEMUUtil::AppRunCount(c.runCount);
        AdvertPlacement& p = make(AdvertPlacement::SHOWTYPE_PRIORITY, 1, c.limit);
        allReady();
        journal.clear();
        capture->clear();
        EXPECT_EQ(p.show(nullptr), c.proceeds);
        EXPECT_EQ(p.load(nullptr), c.proceeds);
        EXPECT_EQ(journal.empty(), !c.proceeds) << "a refused call asks no controller anything";
        if (!c.proceeds) {
            // The numbers are fixed in the text because {3, 2} is the only refused row.
            EXPECT_TRUE(hasLine("VEMUMSG AdvertPlacement adver AdvertPlacement show with invalid launch time, "
                                "validtime 3 launchtimes 2"));
            // load() words its refusal as "loadAndShow", so this is the line of the load call
            // above.
            EXPECT_TRUE(hasLine("VEMUMSG AdvertPlacement adver AdvertPlacement loadAndShow with invalid launch time, "
                                "validtime 3 launchtimes 2"));
        }
    }
}

TEST_F(AdvertPlacementTest, RefusalsWhenSwitchedOffOrEmpty) {
    AdvertPlacement& off = make(AdvertPlacement::SHOWTYPE_PRIORITY, 1, 0, false);
    // The controller is ready, so each refusal below is due to the switch alone.
    allReady();
    EXPECT_FALSE(off.load(nullptr));
    EXPECT_FALSE(off.loadAndShow(nullptr));
    EXPECT_FALSE(off.show(nullptr));
    EXPECT_TRUE(journal.empty());
    // load and loadAndShow write the same words when switched off, hence two lines from the two
    // calls.
    EXPECT_EQ(countLines("AdvertPlacement loadAndShow with ifShow false"), 2u);
    EXPECT_TRUE(hasLine("VEMUMSG AdvertPlacement adver AdvertPlacement show with ifShow false"));

    AdvertPlacement& empty = make(AdvertPlacement::SHOWTYPE_PRIORITY, 0);
    EXPECT_FALSE(empty.load(nullptr));
    EXPECT_FALSE(empty.isLoaded());
    EXPECT_FALSE(empty.show(nullptr));
    EXPECT_TRUE(hasLine("VEMUMSG AdvertPlacement adver load no controller "));
    EXPECT_TRUE(hasLine("VEMUMSG AdvertPlacement adver isLoaded no controller "));
    EXPECT_TRUE(hasLine("VEMUMSG AdvertPlacement adver AdvertPlacement show isLoaded false"));
    // Closing a placement without controllers counts as success, unlike loading or showing one.
    EXPECT_TRUE(empty.close());
}

// isLoaded() goes on after the first yes: controller 0 is ready, yet 1 and 2 are asked as well.
// loadAndShow, load and close each reach the controllers in index order.
TEST_F(AdvertPlacementTest, IsLoadedAsksEveryControllerAndLoadReachesAll) {
    AdvertPlacement& p = make(AdvertPlacement::SHOWTYPE_PRIORITY, 3);
    fakes[0]->ready = true;
    EXPECT_TRUE(p.isLoaded());
    EXPECT_EQ(journal, (std::vector<std::string>{"Loaded 0", "Loaded 1", "Loaded 2"}));
    journal.clear();
    EXPECT_TRUE(p.loadAndShow(nullptr));
    EXPECT_TRUE(p.load(nullptr));
    EXPECT_TRUE(p.close());
    EXPECT_EQ(journal, (std::vector<std::string>{"loadAndShow 0", "loadAndShow 1", "loadAndShow 2", "load 0", "load 1",
                                                 "load 2", "close 0", "close 1", "close 2"}));
}

TEST_F(AdvertPlacementTest, ListenerIsKeptWhenALaterCallPassesNoneAndErrorsAreOnlyRecorded) {
    AdvertPlacement& p = make(AdvertPlacement::SHOWTYPE_PRIORITY, 1);
    RecordingListener first;
    ASSERT_TRUE(p.load(nullptr, &first));
    // Passing no listener leaves the earlier one in place, so the events fired below still reach
    // first.
    ASSERT_TRUE(p.load(nullptr, nullptr));
    fakes[0]->baseOnLoaded();
    fakes[0]->baseOnRewarded("r");
    fakes[0]->baseOnError(std::string("boom"));
    EXPECT_EQ(first.calls, (std::vector<std::string>{"loaded 3 pos", "rewarded 3 pos"}));
    // The error is missing from the calls above and is found here instead, on the placement.
    EXPECT_EQ(p.error(), std::string("boom"));
    EXPECT_TRUE(p.ifRewarded());
    EXPECT_TRUE(hasLine("VEMUMSG AdvertPlacement adver  placement pos onAdError boom"));

    RecordingListener refusedOne;
    AdvertPlacement& off = make(AdvertPlacement::SHOWTYPE_PRIORITY, 1, 0, false);
    // The refusal comes before the listener is stored.
    off.load(nullptr, &refusedOne);
    EXPECT_EQ(off.listener(), nullptr) << "a refused call keeps no listener";
}

// Fires each hook on a new placement and expects exactly one line under the placement's tag. Only
// the error line goes to the Error channel, and the error is the one event the listener does not
// hear.
TEST_F(AdvertPlacementTest, EachControllerEventWritesItsLineAndReachesTheListenerStamped) {
    struct Case {
        const char* name;
        std::function<void(AdvertBaseController&)> hook;
        const char* line;  // the message, after the tag
        bool error;
        const char* heard;  // nullptr: the listener hears nothing
    };
    const Case cases[] = {
        {"loaded", [](auto& c) { c.baseOnLoaded(); }, " placement pos onAdLoaded", false, "loaded 3 pos"},
        {"showed", [](auto& c) { c.baseOnShowed(); }, " placement pos onAdShowed", false, "showed 3 pos"},
        {"clicked", [](auto& c) { c.baseOnClicked(); }, " placement pos onAdClicked", false, "clicked 3 pos"},
        {"rewarded", [](auto& c) { c.baseOnRewarded("m"); }, " placement pos onAdRewarded", false, "rewarded 3 pos"},
        {"error", [](auto& c) { c.baseOnError(std::string("boom")); }, " placement pos onAdError boom", true, nullptr},
        {"finish", [](auto& c) { c.baseOnFinish(std::string("AdClosed")); }, " placement pos onAdFinish", false,
         "finished 3 pos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdvertPlacement& p = make(AdvertPlacement::SHOWTYPE_PRIORITY, 1);
        RecordingListener listener;
        ASSERT_TRUE(p.load(nullptr, &listener));
        // Removes what load() wrote, so that only the hook's own line is left to compare.
        capture->clear();
        c.hook(*fakes[0]);
        std::vector<std::string> written;
        for (const auto& text : texts())
            if (text.starts_with("VEMUMSG AdvertPlacement adver ")) written.push_back(text);
        // The table texts begin with a space, so the full line has two spaces after "adver".
        EXPECT_EQ(written, std::vector<std::string>{"VEMUMSG AdvertPlacement adver " + std::string(c.line)});
        size_t errors = 0;
        for (const auto& text : texts(platform::LogChannel::Error))
            errors += text.starts_with("VEMUMSG AdvertPlacement adver ");
        EXPECT_EQ(errors, c.error ? 1u : 0u);
        EXPECT_EQ(listener.calls, c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{});
    }
}

// A scene object that listens to the placement.
class ListenerComponent : public engine::Behaviour, public RecordingListener {};

TEST_F(AdvertPlacementTest, ListenerWhoseSceneWasUnloadedHearsNothing) {
    engine::World world;
    engine::GameObject& host = world.createObject("host");
    auto& listener = host.addComponent<ListenerComponent>();
    AdvertPlacement& p = make(AdvertPlacement::SHOWTYPE_PRIORITY, 1);
    ASSERT_TRUE(p.load(engine::Ref<engine::GameObject>(&host), &listener));
    fakes[0]->baseOnLoaded();
    EXPECT_EQ(listener.calls.size(), 1u);
    EXPECT_TRUE(fakes[0]->hostObject());

    // This frees the listener component too, so the local reference must not be used from here on;
    // the checks below look at the placement, the controller and the log.
    world.destroyImmediate(host);
    EXPECT_FALSE(fakes[0]->hostObject()) << "the host object reads as none";
    EXPECT_EQ(p.listener(), nullptr);
    fakes[0]->baseOnShowed();
    fakes[0]->baseOnFinish(std::string("AdClosed"));  // reaches nobody, touches nothing freed
    EXPECT_TRUE(hasLine("VEMUMSG AdvertPlacement adver  placement pos onAdFinish"));
}

TEST_F(AdvertPlacementTest, ControllerChoiceBySourceAndType) {
    // Cuts the closing bracket off the vendor list and adds a vendor for which there is no
    // controller class.
    const std::string vendors = kAllVendors.substr(0, kAllVendors.size() - 1) + R"(,{"name":"vivo","appid":"v"}])";
    const std::string places = "[" + place("full", "FullVideo", unit("Admob", "a")) + "," +
                               place("splash", "Splash", unit("TopOn", "t")) + "," +
                               place("vivo", "Interstitial", unit("vivo", "v")) + "]";
    AdvertManager* manager = makeManager(document(vendors, places));
    AdvertPlacement* full = manager->getPlacement(std::string("full"));
    ASSERT_EQ(full->controllers().size(), 1u);
    auto* admob = dynamic_cast<AdvertAdmobInterstitialController*>(full->controllers()[0].get());
    ASSERT_NE(admob, nullptr);
    // A FullVideo placement from Admob gets the interstitial controller and reports under the
    // interstitial tag, while its listener calls carry 6 instead of 3.
    EXPECT_EQ(admob->EventTagName(), "Admob-Interstitial");
    RecordingListener listener;
    full->load(nullptr, &listener);
    settle();
    EXPECT_EQ(listener.calls, std::vector<std::string>{"loaded 6 full"});

    // TopOn has no controller for a splash placement. The placement still exists, only with an
    // empty controller list.
    EXPECT_TRUE(hasLine("VEMUMSG AdvertPlacement adver addAdvertController TopOn unknow type 1"));
    EXPECT_TRUE(manager->getPlacement(std::string("splash"))->controllers().empty());
    EXPECT_TRUE(hasLine("VEMUMSG AdvertPlacement adver addAdvertController unknow source vivo"));
}

}  // namespace
}  // namespace adstest
