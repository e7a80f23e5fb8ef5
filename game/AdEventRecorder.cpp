/*
 * Writes ad events to the process's event record by standing between the headless presenter and
 * the network's client. show() records, then hands the base presenter a wrapping client; a click,
 * completion or close reaches that wrapper, which records it and passes it on. The map keeps the
 * wrapper alive between show() and hide().
 */
#include "game/AdEventRecorder.h"

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "platform/ads/AdNetworks.h"

namespace adevents {

using platform::ads::AdPresentation;
using platform::ads::AdPresentationClient;

void record(const char* event, const AdPresentation& presentation) {
    nlohmann::ordered_json line;
    line["kind"] = "ad";
    line["event"] = event;
    line["network"] = presentation.network;
    line["unit"] = presentation.unit;
    line["format"] = platform::ads::adFormatName(presentation.format);
    line["id"] = presentation.id;
    // Left out rather than written empty, so a reader of the events must treat this field as
    // optional.
    if (!presentation.position.empty()) line["position"] = presentation.position;
    platform::Services::events().record(std::move(line));
}

namespace {

class RecordingClient : public AdPresentationClient {
public:
    RecordingClient(AdPresentation presentation, std::weak_ptr<AdPresentationClient> client)
        : m_presentation(std::move(presentation)), m_client(std::move(client)) {}

    void presentationClicked(uint64_t id) override {
        // The line is written first, so it is there even when the client has gone, and it precedes
        // whatever events the client causes in reply.
        record("click", m_presentation);
        if (auto client = m_client.lock()) client->presentationClicked(id);
    }
    void presentationCompleted(uint64_t id) override {
        record("complete", m_presentation);
        if (auto client = m_client.lock()) client->presentationCompleted(id);
    }
    void presentationClosed(uint64_t id) override {
        record("close", m_presentation);
        if (auto client = m_client.lock()) client->presentationClosed(id);
    }

private:
    AdPresentation m_presentation;
    std::weak_ptr<AdPresentationClient> m_client;
};

}  // namespace

std::shared_ptr<AdPresentationClient> wrapClient(const AdPresentation& presentation,
                                                 std::weak_ptr<AdPresentationClient> client) {
    return std::make_shared<RecordingClient>(presentation, std::move(client));
}

void RecordingAdPresenter::show(const AdPresentation& presentation, std::weak_ptr<AdPresentationClient> client) {
    record("show", presentation);
    auto recording = wrapClient(presentation, std::move(client));
    // Without this entry the wrapper would die when show() returns, and later clicks and closes
    // would be neither recorded nor passed on.
    m_clients[presentation.id] = recording;
    HeadlessAdPresenter::show(presentation, recording);
}

void RecordingAdPresenter::hide(uint64_t id) {
    // The base hides an ad that ends by itself too, with the client already
    // in hand for the close it reports next, so the recording client may go.
    m_clients.erase(id);
    HeadlessAdPresenter::hide(id);
}

void RecordingAdPresenter::install() {
    platform::ads::AdNetworks& networks = platform::ads::AdNetworks::global();
    platform::ads::HeadlessAdPresenter* current = networks.headlessPresenter();
    // A second call stops here: replacing a recording presenter would drop its map, and with it
    // the wrappers of ads still on screen.
    if (!current || dynamic_cast<RecordingAdPresenter*>(current)) return;
    auto presenter = std::make_shared<RecordingAdPresenter>(networks.settings().displaySeconds);
    presenter->setClickEachShow(networks.settings().clickEachShow);
    networks.setPresenter(std::move(presenter));
}

}  // namespace adevents
