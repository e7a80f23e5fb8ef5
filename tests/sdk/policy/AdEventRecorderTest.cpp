// Shown ads reach the events file: show, click, complete and close lines
// from the recording presenter, which the bootstrap object puts in place.
#include "PolicyFixture.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/AdEventRecorder.h"
#include "platform/ads/AdNetworks.h"

namespace policytest {
namespace {

using platform::ads::AdFormat;
using platform::ads::AdPresentation;

// Keeps the recorded events in order of arrival, as ordered JSON, so a test can compare the order
// of members in a dumped line too.
class MemoryEvents : public platform::EventRecorder {
public:
    void record(nlohmann::ordered_json event) override { lines.push_back(std::move(event)); }
    std::vector<nlohmann::ordered_json> lines;
};

// Notes the callbacks by name and drops the id. A presenter takes its client as a weak_ptr, so
// each test holds the shared_ptr until its last check.
class Client : public platform::ads::AdPresentationClient {
public:
    void presentationClicked(uint64_t) override { calls.push_back("clicked"); }
    void presentationCompleted(uint64_t) override { calls.push_back("completed"); }
    void presentationClosed(uint64_t) override { calls.push_back("closed"); }
    std::vector<std::string> calls;
};

class AdEventRecorderTest : public PolicyTest {
protected:
    AdEventRecorderTest() {
        auto owned = std::make_unique<MemoryEvents>();
        // The raw pointer is taken before the move, because owned is null afterwards. The Services
        // object owns the recorder, and recorded only looks at it.
        recorded = owned.get();
        platform::Services::current().events = std::move(owned);
    }
    // Gives the "event" value of each line whose kind is "ad", in file order; other kinds are
    // skipped.
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& e : recorded->lines)
            if (e["kind"] == "ad") out.push_back(e["event"].get<std::string>());
        return out;
    }
    MemoryEvents* recorded = nullptr;
};

TEST_F(AdEventRecorderTest, FullScreenAdShowsThenClosesByItself) {
    adevents::RecordingAdPresenter presenter(0.5);
    auto client = std::make_shared<Client>();
    presenter.show({7, "Admob", "unit-1", AdFormat::Interstitial, ""}, client);
    ASSERT_EQ(recorded->lines.size(), 1u);
    // The whole text is compared, so member order counts. The empty position given above adds no
    // "position" member, while the banner in the next test has one.
    EXPECT_EQ(recorded->lines[0].dump(),
              R"({"kind":"ad","event":"show","network":"Admob","unit":"unit-1","format":"interstitial","id":7})");

    presenter.tick(0.4);
    EXPECT_TRUE(client->calls.empty());
    // 0.4 + 0.2 = 0.6 s passes the 0.5 s given to the presenter, whereas 0.4 s alone did not. One
    // tick then brings both completion and close, in that order.
    presenter.tick(0.2);
    EXPECT_EQ(client->calls, (std::vector<std::string>{"completed", "closed"}));
    EXPECT_EQ(kinds(), (std::vector<std::string>{"show", "complete", "close"}));
    EXPECT_TRUE(presenter.onScreen().empty());
}

TEST_F(AdEventRecorderTest, ClickAndEarlyCloseAreRecordedAndPassedOn) {
    adevents::RecordingAdPresenter presenter(0.5);
    auto client = std::make_shared<Client>();
    presenter.show({8, "TopOn", "banner-1", AdFormat::Banner, "bottom"}, client);
    EXPECT_EQ(recorded->lines[0]["position"], "bottom");
    presenter.click(8);
    // The click left the ad on screen, so it can still be closed. No time has been ticked, hence
    // there is no "completed" between the two calls.
    presenter.close(8);
    EXPECT_EQ(client->calls, (std::vector<std::string>{"clicked", "closed"}));
    EXPECT_EQ(kinds(), (std::vector<std::string>{"show", "click", "close"}));
}

TEST_F(AdEventRecorderTest, WithdrawnAdReportsNothingLater) {
    adevents::RecordingAdPresenter presenter(0.5);
    auto client = std::make_shared<Client>();
    presenter.show({9, "Unity", "video", AdFormat::Rewarded, ""}, client);
    presenter.hide(9);
    // 1.0 s is twice the ad's duration, so an ad still held by the presenter would have completed
    // and closed here.
    presenter.tick(1.0);
    EXPECT_TRUE(client->calls.empty());
    EXPECT_EQ(kinds(), std::vector<std::string>{"show"});
}

TEST_F(AdEventRecorderTest, InstallReplacesOnlyTheHeadlessPresenter) {
    auto& networks = platform::ads::AdNetworks::global();
    adevents::RecordingAdPresenter::install();
    auto* installed = dynamic_cast<adevents::RecordingAdPresenter*>(networks.headlessPresenter());
    ASSERT_NE(installed, nullptr);
    // A second install keeps the presenter already there: the pointer compared next is the same
    // object.
    adevents::RecordingAdPresenter::install();
    EXPECT_EQ(networks.headlessPresenter(), installed);

    class Window : public platform::ads::AdPresenter {
    public:
        void show(const AdPresentation&, std::weak_ptr<platform::ads::AdPresentationClient>) override {}
        void hide(uint64_t) override {}
    };
    auto window = std::make_shared<Window>();
    networks.setPresenter(window);
    // Once a presenter has been set through setPresenter, install must leave it in use; the check
    // compares addresses.
    adevents::RecordingAdPresenter::install();
    EXPECT_EQ(&networks.presenter(), window.get());
}

}  // namespace
}  // namespace policytest
