/*
 * Checks how the ad manager turns a JSON document into started vendors and placements with
 * controllers. A test stores the document as the adconfig preference or as the shipped adcfg.json
 * and creates the manager, which tries the preference first and the file as a fallback. The pass
 * handles vendors before placements, because a unit is refused unless its source is registered.
 * Results are read from the manager, the start counts of the simulated networks and the captured
 * log. There is one manager at a time, so a test that needs a new construction destroys the old
 * one first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Events.h"
#include "tests/sdk/advertisement/AdsDocuments.h"
#include "tests/sdk/advertisement/AdsFixture.h"

namespace adstest {
namespace {

using LC = platform::LogChannel;

class AdvertManagerTest : public AdsTest {};

// Instance() looks up and does not create: with no manager yet it logs and gives nullptr, whereas
// getInstance builds one from its arguments.
TEST_F(AdvertManagerTest, InstanceBeforeCreationIsNoneWithOneErrorLine) {
    EXPECT_EQ(AdvertManager::Instance(), nullptr);
    EXPECT_EQ(texts(LC::Error), std::vector<std::string>{"VEMUMSG AdvertManager getInstance return null"});
}

TEST_F(AdvertManagerTest, ConstructionMakesTheVemuFolderAndKeepsAnExistingOne) {
    // The folder and a marker file exist before the manager does, so the test would notice if
    // construction emptied or replaced the folder.
    std::filesystem::create_directories(root / "data" / "Vemu");
    std::ofstream(root / "data" / "Vemu" / "keep.txt") << "x";
    AdvertManager* manager = makeManager(document("[]", "[]"));
    EXPECT_TRUE(std::filesystem::exists(root / "data" / "Vemu" / "keep.txt"));
    // Paths with and without a trailing slash compare unequal, so this also requires localPath()
    // to end in a separator, ready for a file name to be appended.
    EXPECT_EQ(std::filesystem::path(manager->localPath()), root / "data" / "Vemu/");
}

// One unit in two placements: its events would reach both, so the analytics
// count one show twice. One warning per shared unit at the pass.
TEST_F(AdvertManagerTest, UnitsSharedByPlacementsAreReportedOnceEach) {
    // a and b share u1, a and c share v1, which makes two warnings. m1 and m2 have one placement
    // each, and m3 stands twice inside e alone, which is not sharing between placements.
    const std::string places =
        "[" + place("a", "Interstitial", unit("TopOn", "u1") + "," + unit("Unity", "v1")) + "," +
        place("b", "RewardVideo", unit("TopOn", "u1")) + "," +
        place("c", "Interstitial", unit("Unity", "v1") + "," + unit("Admob", "m1")) + "," +
        place("d", "Banner", unit("Admob", "m2")) + "," +
        place("e", "Interstitial", unit("Admob", "m3") + "," + unit("Admob", "m3")) + "]";
    makeManager(document(kAllVendors, places));
    const std::string tail = ": its events reach every one of them, so the analytics count each show more than once";
    EXPECT_EQ(texts(LC::Warning),
              (std::vector<std::string>{"VEMUMSG AdvertManager placements a, b share the TopOn unit u1" + tail,
                                        "VEMUMSG AdvertManager placements a, c share the Unity unit v1" + tail}));
}

// The first pass runs inside the construction. A second one moves the current placements to the
// backup list and builds new ones; with both lists filled, a third has nowhere to put the old ones
// and is refused.
TEST_F(AdvertManagerTest, ConfigurationPassesFirstSecondWithBackupThirdRefused) {
    const std::string places = "[" + place("levelend_it", "Interstitial", unit("Admob", "a1")) + "]";
    AdvertManager* manager = makeManager(document(kAllVendors, places));
    AdvertPlacement* first = manager->getPlacement(std::string("levelend_it"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager->bkplacementList(), nullptr);

    auto parsed = platform::parseJson(document(kAllVendors, places));
    ASSERT_TRUE(manager->libInitByJConfig(*parsed.value));
    AdvertPlacement* second = manager->getPlacement(std::string("levelend_it"));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    ASSERT_NE(manager->bkplacementList(), nullptr);
    // The backup holds the very object handed out before, so a caller that kept a pointer from the
    // first pass can still use it, controllers included.
    EXPECT_EQ(manager->bkplacementList()->find("levelend_it"), first);
    EXPECT_EQ(first->controllers().size(), 1u);

    // Earlier passes have already started the network, so the check below compares with this value
    // and not with a fixed number.
    int topOnStarts = hub().topOn().initCount();
    EXPECT_FALSE(manager->libInitByJConfig(*parsed.value));
    EXPECT_TRUE(hasLine("VEMUMSG AdvertManager libInitByJConfig placelist and bk placelist all not null"));
    EXPECT_EQ(manager->getPlacement(std::string("levelend_it")), second);
    EXPECT_EQ(hub().topOn().initCount(), topOnStarts + 1) << "the vendor step runs before the refusal";
}

TEST_F(AdvertManagerTest, VendorsWithoutPlaceListStayStartedAndNoPlacementExists) {
    // Written by hand because document() takes both lists, and this case needs placeList to be
    // absent.
    AdvertManager* manager = makeManager(R"({"vendorList":)" + kAllVendors + "}");
    EXPECT_TRUE(hasLine("VEMUMSG AdvertManager libInitByJConfig placelist null"));
    EXPECT_EQ(hub().topOn().initCount(), 1);
    EXPECT_EQ(hub().unity().initCount(), 1);
    EXPECT_EQ(hub().admob().initCount(), 1);
    EXPECT_EQ(manager->vendorList().size(), 3u);
    EXPECT_TRUE(manager->placementList().empty());
    // -1 means there is no placement at all, as distinct from the 0 that a placement with launch
    // time 0 gives.
    EXPECT_EQ(manager->MinValidLaunchtime(), -1);
}

// An entry that repeats a name adds its ad units and nothing else. The unit a2 comes from a Banner
// entry, yet its controller becomes an interstitial, because it takes the type of the placement it
// joins.
TEST_F(AdvertManagerTest, DuplicatePositionKeepsTheFirstSettingsAndAppendsControllers) {
    // The two entries differ in type, play model, launch time and show flag, so any setting taken
    // over from the second would be noticed.
    const std::string places = "[" + place("p", "Interstitial", unit("Admob", "a1"), "Rotate", 3, true) + "," +
                               place("p", "Banner", unit("Admob", "a2"), "Random", 9, false) + "]";
    AdvertManager* manager = makeManager(document(kAllVendors, places));
    AdvertPlacement* p = manager->getPlacement(std::string("p"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(manager->placementList().size(), 1u);
    EXPECT_EQ(p->type(), AdvertManager::ADTYPE_INTERSTITIAL);
    EXPECT_EQ(p->showType(), AdvertPlacement::SHOWTYPE_ROTATE);
    EXPECT_EQ(p->ValidLaunchTime(), 3);
    EXPECT_TRUE(p->ifShow());
    ASSERT_EQ(p->controllers().size(), 2u);
    EXPECT_EQ(p->controllers()[1]->configuredId(), std::string("a2"));
    EXPECT_EQ(p->controllers()[1]->type(), AdvertManager::ADTYPE_INTERSTITIAL);
}

// Both functions match case-sensitively and have a default for unknown or absent text: type 1 and
// play model 0. So banner gives 1 where Banner gives 2, and rotate gives 0 where Rotate gives 1.
TEST(AdvertManagerMappings, TypePlayModelAndTypeNames) {
    struct Case {
        std::optional<std::string> text;
        int type;
        int playModel;
    };
    const Case cases[] = {
        {"Splash", 1, 0},      {"Banner", 2, 0},     {"banner", 1, 0},     {"Interstitial", 3, 0},
        {"RewardVideo", 5, 0}, {"FullVideo", 6, 0},  {std::nullopt, 1, 0}, {"Priority", 1, 0},
        {"Rotate", 1, 1},      {"Random", 1, 2},     {"rotate", 1, 0},
    };
    // Each text goes to both functions, so a type name also tests the play model's default and the
    // other way round.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("<none>"));
        EXPECT_EQ(AdvertManager::getPlaceTypeByConfig(c.text), c.type);
        EXPECT_EQ(AdvertManager::getPlayModelByConfig(c.text), c.playModel);
    }
    // 4 is a gap inside the range and must get the unknown name just as 0 and 7 do outside it.
    const std::pair<int, const char*> names[] = {{0, "UnknowType"}, {1, "Splash"},      {2, "Banner"},
                                                 {3, "Interstitial"}, {4, "UnknowType"}, {5, "RewardVideo"},
                                                 {6, "FullVideo"},  {7, "UnknowType"}};
    for (const auto& [code, name] : names) EXPECT_EQ(AdvertManager::getAdTtypeString(code), name) << code;
}

// Being recorded is enough for a vendor's units to get controllers; the network itself need not
// have started. The log hides the part of the appid after the bar, so x|y is written as x|***,
// while getAppId returns it whole.
TEST_F(AdvertManagerTest, NotinitRecordsWithoutStartingAndItsUnitsGetControllers) {
    const std::string vendors = R"([{"name":"TopOn","appid":"x|y","notinit":true}])";
    AdvertManager* manager =
        makeManager(document(vendors, "[" + place("p", "Interstitial", unit("TopOn", "t1")) + "]"));
    EXPECT_EQ(hub().topOn().initCount(), 0);
    EXPECT_EQ(manager->getAppId("TopOn"), std::string("x|y"));
    EXPECT_EQ(manager->getPlacement(std::string("p"))->controllers().size(), 1u);
    EXPECT_TRUE(hasLine("VEMUMSG AdvertManager initVendor source TopOn appId x|*** notinit True"));
}

TEST_F(AdvertManagerTest, UnitsOfUnregisteredOrIdlessSourcesAreRefused) {
    const std::string vendors = R"([{"name":"Unity"},{"name":"vivo","appid":"v"}])";
    // Four units, each refused for its own reason: Admob is not in the vendor list, Unity is
    // listed without an appid, vivo is no known source, and the last unit names no source.
    const std::string units = unit("Admob", "a") + "," + unit("Unity", "u") + "," + unit("vivo", "v1") + "," +
                              R"({"adid":"nosource","loadSecond":0,"showTimes":0})";
    AdvertManager* manager = makeManager(document(vendors, "[" + place("p", "Interstitial", units) + "]"));
    EXPECT_TRUE(manager->getPlacement(std::string("p"))->controllers().empty());
    // The two lines belong to the Admob and Unity units; the other two units get the messages
    // checked next.
    EXPECT_EQ(countLines("addAdvertController not init"), 2u);
    EXPECT_TRUE(hasLine("VEMUMSG AdvertPlacement adver addAdvertController unknow source vivo"));
    EXPECT_TRUE(hasLine("VEMUMSG AdvertPlacement adver addAdvertController param invalid"));
    // An absent id does not tell a vendor listed without appid from one that was never listed.
    EXPECT_EQ(manager->getAppId("Unity"), std::nullopt);
    EXPECT_EQ(manager->getAppId("GDT"), std::nullopt);
    EXPECT_TRUE(hasLine("VEMUMSG AdvertManager initVendor unknow adname vivo"));
}

// Each document is tried twice, as the cached preference and as the shipped file, and must fail
// with the same line. vendorsStarted marks how far the pass came: placeList is looked at after the
// vendor step, so a bad one leaves the networks started.
TEST_F(AdvertManagerTest, DocumentsThatAreNotUsableFailThePassAndStoreNothing) {
    struct Case {
        const char* name;
        std::string text;
        const char* line;
        bool vendorsStarted;
    };
    const std::string places = "[" + place("p", "Interstitial", unit("Admob", "a")) + "]";
    // Nesting this deep in a vendor, placement or ad unit entry overflowed
    // the stack of the copy and dump that read it; refused like text that is
    // not JSON.
    const std::string deep = testsupport::nestedArrays(100000);
    // The deep value sits in a vendor, a placement and a unit entry in turn, while the rest of
    // each document is well formed, so the nesting alone causes the refusal.
    const std::string deepVendor = R"([{"name":"Admob","appid":)" + deep + "}]";
    const std::string deepPlace = R"([{"name":"p","type":)" + deep + R"(,"launchTime":0,"show":true,"adList":[]}])";
    const std::string deepUnit = R"([{"name":"p","type":"Interstitial","launchTime":0,"show":true,"adList":[{"source":"Admob","adid":"a","x":)" + deep + "}]}]";
    const Case cases[] = {
        {"not JSON", "{vendorList:", "libInitByJConfig param null", false},
        {"vendor entry nested too deep", R"({"vendorList":)" + deepVendor + R"(,"placeList":)" + places + "}",
         "libInitByJConfig param null", false},
        {"placement entry nested too deep", R"({"vendorList":)" + kAllVendors + R"(,"placeList":)" + deepPlace + "}",
         "libInitByJConfig param null", false},
        {"ad unit entry nested too deep", R"({"vendorList":)" + kAllVendors + R"(,"placeList":)" + deepUnit + "}",
         "libInitByJConfig param null", false},
        {"not an object", "[1,2]", "libInitByJConfig param null", false},
        {"vendorList absent", R"({"placeList":)" + places + "}", "libInitByJConfig vendorlist null", false},
        {"vendorList not array", R"({"vendorList":{},"placeList":)" + places + "}", "libInitByJConfig vendorlist null",
         false},
        {"placeList not array", R"({"vendorList":)" + kAllVendors + R"(,"placeList":"p"})", "libInitByJConfig placelist null",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The manager goes before the networks its controllers work with. The reset also returns
        // the start counts to zero, which the exact counts below rely on, and the capture is
        // cleared last so that lines from the teardown do not count.
        AdvertManager::destroyInstance();
        AdvertNetworks::resetForTests(true);
        capture->clear();
        AdvertManager* manager = makeManager(c.text);
        EXPECT_TRUE(hasLine(std::string("VEMUMSG AdvertManager ") + c.line));
        EXPECT_TRUE(manager->placementList().empty());
        EXPECT_EQ(hub().admob().initCount(), c.vendorsStarted ? 1 : 0);

        // The same document as the shipped file, nothing cached.
        AdvertManager::destroyInstance();
        AdvertNetworks::resetForTests(true);
        capture->clear();
        // makeManager stored the text as the preference, which is read first; left in place, it
        // would keep the file from being tried.
        prefs->remove("adconfig");
        writeStreaming("adcfg.json", c.text);
        manager = AdvertManager::getInstance(std::string("app"), std::string("desc"), false);
        EXPECT_TRUE(hasLine(std::string("VEMUMSG AdvertManager ") + c.line));
        EXPECT_TRUE(manager->placementList().empty());
    }
}

TEST_F(AdvertManagerTest, BadEntriesAreSkippedWithOneLineEachAndThePassGoesOn) {
    const std::string vendors = R"([5,{"name":"Admob","appid":"a"},{"appid":"nameless"}])";
    // nolaunch, noshow and badshow lack a usable launchTime or show and are dropped. noadlist is
    // kept as a placement without units, and its settings given as text are accepted, so "2"
    // becomes launch time 2. In good, the stray 3 is skipped and a1 still gets its controller.
    const std::string places = "[7," + std::string(R"({"name":"nolaunch","type":"Interstitial","show":true,"adList":[]},)") +
                               R"({"name":"noshow","type":"Interstitial","launchTime":0,"adList":[]},)" +
                               R"({"name":"badshow","type":"Interstitial","launchTime":0,"show":"maybe"},)" +
                               R"({"name":"noadlist","type":"Interstitial","launchTime":"2","show":"true"},)" +
                               R"({"name":"listnotarray","type":"Interstitial","launchTime":0,"show":true,"adList":{}},)" +
                               place("good", "Interstitial", "3," + unit("Admob", "a1")) + "]";
    AdvertManager* manager = makeManager(document(vendors, places));
    EXPECT_TRUE(hasLine("VEMUMSG AdvertManager libInitByJConfig vendor entry is not an object, skipped"));
    EXPECT_TRUE(hasLine("VEMUMSG AdvertManager initVendor error source"));
    EXPECT_TRUE(hasLine("VEMUMSG AdvertManager libInitByJConfig place entry is not an object, skipped"));
    EXPECT_EQ(countLines("without launchTime or show, skipped"), 3u);
    EXPECT_TRUE(hasLine("VEMUMSG AdvertManager libInitByJConfig place noadlist without adlist "));
    EXPECT_TRUE(hasLine("VEMUMSG AdvertManager libInitByJConfig place listnotarray without adlist "));
    EXPECT_TRUE(hasLine("VEMUMSG AdvertManager libInitByJConfig place good adlist entry is not an object, skipped"));
    EXPECT_EQ(manager->getPlacement(std::string("nolaunch")), nullptr);
    ASSERT_NE(manager->getPlacement(std::string("noadlist")), nullptr);
    EXPECT_EQ(manager->getPlacement(std::string("noadlist"))->ValidLaunchTime(), 2);
    EXPECT_EQ(manager->getPlacement(std::string("good"))->controllers().size(), 1u);
}

// The appid must hold id and key separated by a bar. The first entry has no bar and the second no
// appid, so neither starts the network, but both are recorded under the same name and the later
// one wins: the vendor stays listed with no id.
TEST_F(AdvertManagerTest, TopOnAppIdWithoutBarIsRecordedButNotStarted) {
    AdvertManager* manager = makeManager(document(R"([{"name":"TopOn","appid":"onlyid"},{"name":"TopOn"}])", "[]"));
    EXPECT_EQ(countLines("initVendor TopOn appid without appkey, not started"), 2u);
    EXPECT_EQ(hub().topOn().initCount(), 0);
    EXPECT_EQ(manager->getAppId("TopOn"), std::nullopt) << "the later entry without appid replaced it";
    EXPECT_TRUE(manager->vendorList().count("TopOn"));
}

TEST_F(AdvertManagerTest, EmptyPreferenceFallsBackToTheShippedFileAndNoTextAtAllIsOneError) {
    // Neither preference nor file exists yet. The manager is created all the same and merely has
    // no placements, so the lookup below finds nothing.
    AdvertManager::getInstance(std::string("a"), std::string("d"), false);
    EXPECT_TRUE(hasLine("VEMUMSG AdvertManager getPreferenceString from Resources"));
    EXPECT_TRUE(hasLine("VEMUMSG AdvertManager Init config can not find config"));
    EXPECT_EQ(AdvertManager::Instance()->getPlacement(std::string("levelend_it")), nullptr);

    writeStreaming("adcfg.json", document(kAllVendors, "[" + place("from_file", "Banner", unit("Unity", "b")) + "]"));
    prefs->setString("adconfig", "");
    // Cleared so that the line about the fallback has to be written again by the next call.
    capture->clear();
    // A manager already exists, so this call does not construct one: it reads the configuration
    // again and takes over the new description.
    AdvertManager* manager = AdvertManager::getInstance(std::nullopt, std::string("d2"), true);
    EXPECT_TRUE(hasLine("VEMUMSG AdvertManager getPreferenceString from Resources"));
    EXPECT_NE(manager->getPlacement(std::string("from_file")), nullptr);
    EXPECT_EQ(manager->AppName(), "a") << "a none name keeps the stored one";
    EXPECT_EQ(manager->AppDesc(), "d2");
    EXPECT_FALSE(manager->ifDebug()) << "the debug flag counts only at construction";
}

// The smallest launch time of 3, 0 and 2 is 0, so the launch-count condition does not stand in the
// way of the permission queries that follow.
TEST_F(AdvertManagerTest, MinValidLaunchtimeAndPermissions) {
    const std::string places = "[" + place("a", "Banner", "", "Priority", 3) + "," + place("b", "Banner", "", "Priority", 0) +
                               "," + place("c", "Banner", "", "Priority", 2) + "]";
    AdvertManager* manager = makeManager(document("[]", places));
    EXPECT_EQ(manager->MinValidLaunchtime(), 0);

    std::vector<std::string> list;
    manager->getNeededPermissionByAdSource("TopOn", list);
    EXPECT_TRUE(list.empty());
    manager->getNeededPermissionByAdSource("GDT", list);
    // Asked twice on purpose: permissions already in the caller's list must not be added again, so
    // two entries remain and not four.
    manager->getNeededPermissionByAdSource("GDT", list);
    EXPECT_EQ(list, (std::vector<std::string>{AdvertManager::PERMISSION_READ_PHONE_STATE,
                                              AdvertManager::PERMISSION_WRITE_EXTERNAL_STORAGE}));

    // Without this, getInstance would keep the existing manager, and the new document would run as
    // its second pass instead of its first.
    AdvertManager::destroyInstance();
    manager = makeManager(document("[]", "[" + place("a", "Banner", "", "Priority", 3) + "]"));
    // Run 2 is below the only launch time, 3, so the query must leave the list empty and log why.
    VEMUUtil::AppRunCount(2);
    list.clear();
    manager->getNeededPermissionByAdSource("TT", list);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(hasLine(
        "VEMUMSG AdvertManager getNeededPermissionByAdSource launchtime lower then min valid launch time"));
}

TEST_F(AdvertManagerTest, InitVendorFromParameterMapRecordsWithoutStarting) {
    AdvertManager* manager = makeManager(document("[]", "[]"));
    // The outer key is the source and the inner map holds its parameters. This overload records
    // the id but starts nothing.
    manager->initVendor(std::string("Unity"), {{"Unity", {{"appid", "g1"}}}});
    EXPECT_EQ(manager->getAppId("Unity"), std::string("g1"));
    EXPECT_EQ(hub().unity().initCount(), 0);
    // The map has parameters for Unity alone, so asking for Admob finds no entry of its own and is
    // reported as a parameter error.
    manager->initVendor(std::string("Admob"), {{"Unity", {{"appid", "g1"}}}});
    EXPECT_TRUE(hasLine("VEMUMSG AdvertManager initVendor param error source Admob"));
    manager->initVendor(std::nullopt, {});
    // hasLine compares whole lines, so the trailing space matters: this overload writes the absent
    // source after it, while the document pass above ends its message without a space.
    EXPECT_TRUE(hasLine("VEMUMSG AdvertManager initVendor error source "));
}

// The key passes through three routes here: the construction, a second pass over the same
// document, and a direct call with a different key. None may put it into a log line or into the
// events file.
TEST_F(AdvertManagerTest, TopOnAppKeyAppearsInNoLogLineAndNoEventsFileLine) {
    // The events file of a run: every log line recorded through the log's mask.
    auto eventsPath = root / "events.jsonl";
    platform::FileEventRecorder recorder(eventsPath.string(), *log);
    log->addSink(std::make_shared<platform::EventLogSink>(recorder));

    const std::string doc = document(kAllVendors, "[" + place("p", "Interstitial", unit("TopOn", "t1")) + "]");
    AdvertManager* manager = makeManager(doc);
    auto parsed = platform::parseJson(doc);
    manager->libInitByJConfig(*parsed.value);
    manager->initVendorByAppID(std::string("TopOn"), "other-app|another-key-5521", false);

    EXPECT_TRUE(hasLine("VEMUMSG AdvertManager initVendor init TopOn channel  appid topon-app appkey *** ifdebug False"));
    // Makes sure the configuration was logged at all; otherwise the search for the key below would
    // pass on silence. The events file gets the same check.
    EXPECT_GE(countLines("Init config by "), 1u);
    for (const auto& line : texts()) {
        EXPECT_EQ(line.find(kTopOnKey), std::string::npos) << line;
        EXPECT_EQ(line.find("another-key-5521"), std::string::npos) << line;
    }
    // The recorder is still open while the file is read, so the test also needs its lines to have
    // reached the file by now.
    std::ifstream in(eventsPath);
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_NE(file.str().find("Init config by"), std::string::npos);
    EXPECT_EQ(file.str().find(kTopOnKey), std::string::npos);
    EXPECT_EQ(prefs->getString("adconfig"), doc) << "the stored document keeps its format";
    // The added sink was built on the local recorder, so it is removed before the recorder is
    // destroyed. clearSinks takes the fixture's capture away as well, and it is put back for the
    // teardown.
    log->clearSinks();
    log->addSink(capture);
}

// Runs the real adcfg.json from the source tree through the test's own streaming folder, so an
// edit that drops a vendor or placement, or leaves one without units, fails here.
TEST_F(AdvertManagerTest, TheShippedConfigurationBuildsAndFillsByDefault) {
    std::ifstream in(std::filesystem::path(DOM_SOURCE_DIR) / "assets" / "streaming" / "adcfg.json");
    std::stringstream text;
    text << in.rdbuf();
    writeStreaming("adcfg.json", text.str());
    // Ends the step mode set by the fixture. From here on requests complete without stepAll(),
    // which the frame loop below never calls.
    AdvertNetworks::resetForTests(false);  // the default settings, as a run has them
    AdvertManager* manager = AdvertManager::getInstance(std::string("Dominoes"), std::string("d"), false);

    EXPECT_EQ(manager->vendorList().size(), 3u);
    AdvertPlacement* levelEnd = manager->getPlacement(std::string("levelend_it"));
    ASSERT_NE(levelEnd, nullptr);
    EXPECT_EQ(levelEnd->type(), AdvertManager::ADTYPE_INTERSTITIAL);
    EXPECT_EQ(levelEnd->showType(), AdvertPlacement::SHOWTYPE_ROTATE);
    EXPECT_LE(levelEnd->ValidLaunchTime(), 0);
    ASSERT_EQ(levelEnd->controllers().size(), 3u);
    // The sequence is checked and not just the set, so reordering the level-end units in the
    // shipped file needs a matching change here.
    EXPECT_EQ(levelEnd->controllers()[0]->source(), "TopOn");
    EXPECT_EQ(levelEnd->controllers()[1]->source(), "Admob");
    EXPECT_EQ(levelEnd->controllers()[2]->source(), "Unity");
    for (const char* position : {"reward_video", "bottom_banner", "splash_position"}) {
        AdvertPlacement* p = manager->getPlacement(std::string(position));
        ASSERT_NE(p, nullptr) << position;
        EXPECT_FALSE(p->controllers().empty()) << position;
    }
    EXPECT_EQ(manager->getPlacement(std::string("reward_video"))->type(), AdvertManager::ADTYPE_REWARDVIDEO);
    EXPECT_EQ(manager->getPlacement(std::string("bottom_banner"))->type(), AdvertManager::ADTYPE_BANNER);

    // Filling by default: a level start's preload is ready a few frames later.
    EXPECT_FALSE(levelEnd->isLoaded());
    levelEnd->load(nullptr);
    // Loaded() stands before && so that it is called on each controller, even after one has
    // answered false. It is more than a query: a controller that fails its age test asks for a new
    // load.
    auto allLoaded = [&] {
        bool all = true;
        for (const auto& c : levelEnd->controllers()) all = c->Loaded() && all;
        return all;
    };
    // At most 30 frames of 1/60 s, half a second on the fake clock. The second waitIdle lets work
    // started by the delivered callbacks finish before readiness is tested again.
    for (int frame = 0; frame < 30 && !allLoaded(); ++frame) {
        clock->advance(1.0 / 60);
        hub().waitIdle();
        engine::MainThreadQueue::global().drain();
        hub().waitIdle();
    }
    EXPECT_TRUE(levelEnd->isLoaded());
    // The placement's single answer would not tell which network failed to fill, so each
    // controller is checked and named.
    for (const auto& c : levelEnd->controllers()) EXPECT_TRUE(c->Loaded()) << c->source();
}

}  // namespace
}  // namespace adstest
