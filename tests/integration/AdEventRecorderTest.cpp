// Shown ads reach the events file: show, click, complete and close lines
// from the recording presenter, which the Runner puts in front of the one
// that shows the ads (headless, or a window's).
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/AdEventRecorder.h"
#include "app/Runner.h"
#include "platform/Services.h"
#include "platform/ads/AdNetworks.h"

namespace {

using platform::ads::AdFormat;
using platform::ads::AdPresentation;
using platform::ads::HeadlessAdPresenter;

// Keeps events in the order they were recorded; the tests read them through kinds() or compare a
// whole line.
class MemoryEvents : public platform::EventRecorder {
public:
    void record(nlohmann::ordered_json event) override { lines.push_back(std::move(event)); }
    std::vector<nlohmann::ordered_json> lines;
};

// Writes down the order of the callbacks it receives and ignores the ids.
class Client : public platform::ads::AdPresentationClient {
public:
    void presentationClicked(uint64_t) override { calls.push_back("clicked"); }
    void presentationCompleted(uint64_t) override { calls.push_back("completed"); }
    void presentationClosed(uint64_t) override { calls.push_back("closed"); }
    std::vector<std::string> calls;
};

// A window's presenter: keeps what it is shown, closes on request.
class WindowPresenter : public platform::ads::AdPresenter {
public:
    void show(const AdPresentation& p, std::weak_ptr<platform::ads::AdPresentationClient> client) override {
        shown.push_back(p.id);
        // Only a weak reference is kept, so this presenter does not keep the client alive; whoever
        // called show() has to.
        last = std::move(client);
    }
    void hide(uint64_t) override {}
    std::vector<uint64_t> shown;
    std::weak_ptr<platform::ads::AdPresentationClient> last;
};

class AdEventRecorderTest : public ::testing::Test {
protected:
    // The members, presenter included, are built before this body installs the services. Its lines
    // can arrive in recorded only because the event recorder is looked up when an ad is reported,
    // not at construction.
    AdEventRecorderTest() {
        auto set = std::make_unique<platform::ServiceSet>();
        auto owned = std::make_unique<MemoryEvents>();
        // Taken before ownership moves into the service set; valid as long as services lives.
        recorded = owned.get();
        set->events = std::move(owned);
        services = std::make_unique<platform::ScopedServices>(std::move(set));
    }
    // Reduces the recorded lines to the event names of the ads, in order, and skips other kinds of
    // event.
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& e : recorded->lines)
            if (e["kind"] == "ad") out.push_back(e["event"].get<std::string>());
        return out;
    }
    MemoryEvents* recorded = nullptr;
    std::unique_ptr<platform::ScopedServices> services;
    // Shown ads run for 0.5 seconds of ticked time. The tests keep this pointer to act on the
    // inner presenter directly.
    std::shared_ptr<HeadlessAdPresenter> headless = std::make_shared<HeadlessAdPresenter>(0.5);
    adevents::RecordingAdPresenter presenter{headless};
};

TEST_F(AdEventRecorderTest, FullScreenAdShowsThenClosesByItself) {
    auto client = std::make_shared<Client>();
    platform::ads::AdPrivacy privacy;
    privacy.consent = platform::ads::AdConsent::Granted;
    privacy.doNotSell = true;
    presenter.show({7, "Admob", "unit-1", AdFormat::Interstitial, "", privacy}, client);
    ASSERT_EQ(recorded->lines.size(), 1u);
    // Compares the exact text, so the order of the keys is fixed too. Consent is granted here, yet
    // doNotSell still leaves personalised false.
    EXPECT_EQ(recorded->lines[0].dump(),
              R"({"kind":"ad","event":"show","network":"Admob","unit":"unit-1","format":"interstitial","id":7,)"
              R"("privacy":{"consent":"granted","childDirected":false,"underAgeOfConsent":false,"doNotSell":true,)"
              R"("personalised":false}})");
    EXPECT_EQ(presenter.headless(), headless.get());
    EXPECT_TRUE(presenter.hasTimedWork());

    // 0.4 is short of the 0.5 second run, so nothing is reported; the next tick brings the total
    // to 0.6, and completion and closing both arrive in it, in that order.
    presenter.tick(0.4);
    EXPECT_TRUE(client->calls.empty());
    presenter.tick(0.2);
    EXPECT_EQ(client->calls, (std::vector<std::string>{"completed", "closed"}));
    EXPECT_EQ(kinds(), (std::vector<std::string>{"show", "complete", "close"}));
    EXPECT_TRUE(headless->onScreen().empty());
    // Closing must also release the client held for this ad, or each ad shown would leave one
    // behind.
    EXPECT_EQ(presenter.heldClients(), 0u);
}

TEST_F(AdEventRecorderTest, ClickAndEarlyCloseAreRecordedAndPassedOn) {
    auto client = std::make_shared<Client>();
    presenter.show({8, "TopOn", "banner-1", AdFormat::Banner, "bottom"}, client);
    EXPECT_EQ(recorded->lines[0]["position"], "bottom");
    // Called on the inner presenter, so the click and the close have to travel back through the
    // recording one to reach both the log and the client.
    headless->click(8);
    headless->close(8);
    // Closed before its time ran out, the ad reports no completion.
    EXPECT_EQ(client->calls, (std::vector<std::string>{"clicked", "closed"}));
    EXPECT_EQ(kinds(), (std::vector<std::string>{"show", "click", "close"}));
    EXPECT_EQ(presenter.heldClients(), 0u);
}

TEST_F(AdEventRecorderTest, WithdrawnAdReportsNothingLater) {
    auto client = std::make_shared<Client>();
    presenter.show({9, "Unity", "video", AdFormat::Rewarded, ""}, client);
    presenter.hide(9);
    // Twice the running time of the ad: had hide() left it on screen, it would have completed and
    // closed here.
    presenter.tick(1.0);
    EXPECT_TRUE(client->calls.empty());
    // Withdrawing writes no line of its own, and the held client is released without a close
    // callback.
    EXPECT_EQ(kinds(), std::vector<std::string>{"show"});
    EXPECT_EQ(presenter.heldClients(), 0u);
}

// The Runner owns the presenter: the recording headless one from start(),
// kept for the process; a window's for as long as the Runner lives.
TEST_F(AdEventRecorderTest, TheRunnerPresentsHeadlessOrThroughTheWindowAndPutsTheHeadlessOneBack) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running side by side out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("ad-presenter-" + std::to_string(::getpid()));
    fs::create_directories(dir / "scenes");
    // The smallest set of assets the Runner is given to start on: a build list naming one scene
    // without objects.
    std::ofstream(dir / "scenes" / "build.json") << R"({"scenes": ["empty.json"]})";
    std::ofstream(dir / "scenes" / "empty.json") << R"({"name": "empty", "objects": []})";
    RunnerSettings settings;
    settings.assetsDir = dir.string();
    settings.logToStderr = false;
    settings.memoryPreferences = true;
    // One registry for the whole process. It outlives each Runner below, which is why presenters
    // can be compared across them.
    auto& networks = platform::ads::AdNetworks::global();

    HeadlessAdPresenter* first = nullptr;
    {
        Runner runner(settings);
        const platform::Status started = runner.start();
        ASSERT_TRUE(started) << started.error();
        ASSERT_NE(dynamic_cast<adevents::RecordingAdPresenter*>(&networks.presenter()), nullptr);
        // Found through the recording presenter in front of it, and remembered as the object that
        // must come back later.
        first = networks.headlessPresenter();
        ASSERT_NE(first, nullptr);

        auto window = std::make_shared<WindowPresenter>();
        runner.presentAds(window);
        // The window's presenter has taken over, so no headless one can be reached for now.
        EXPECT_EQ(networks.headlessPresenter(), nullptr);
        auto client = std::make_shared<Client>();
        networks.presenter().show({11, "TopOn", "unit-2", AdFormat::Interstitial, ""}, client);
        EXPECT_EQ(window->shown, std::vector<uint64_t>{11});
        // The window reports through the recording client.
        window->last.lock()->presentationClosed(11);
        // The close was reported to the client the window had been given, and it still arrives at
        // the caller's own.
        EXPECT_EQ(client->calls, std::vector<std::string>{"closed"});
    }
    // The end of the scope destroyed the Runner, and that alone put back the same headless object,
    // not a new one.
    EXPECT_EQ(networks.headlessPresenter(), first);
    {
        Runner again(settings);
        const platform::Status started = again.start();
        ASSERT_TRUE(started) << started.error();
        // A second Runner takes over the existing presenter instead of making its own.
        EXPECT_EQ(networks.headlessPresenter(), first);
    }
    // Removed only after both Runners are gone, since each was pointed at this directory for its
    // assets.
    fs::remove_all(dir);
}

}  // namespace
