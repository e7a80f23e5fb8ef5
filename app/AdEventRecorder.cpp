/*
 * Records what happens to shown ads by standing between the presenter and the network's client.
 * show writes its line, wraps the caller's client in a RecordingClient and passes the wrapper on;
 * callbacks come back through that wrapper, which records first and forwards second. Presenter and
 * wrappers share one map, keyed by presentation id, and an entry leaves it on close or hide.
 */
#include "app/AdEventRecorder.h"

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/Services.h"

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
    // The key is left out when there is no position, so readers of the line must treat it as
    // optional.
    if (!presentation.position.empty()) line["position"] = presentation.position;
    const platform::ads::AdPrivacy& privacy = presentation.privacy;
    line["privacy"] = {{"consent", platform::ads::adConsentName(privacy.consent)},
                       {"childDirected", privacy.childDirected},
                       {"underAgeOfConsent", privacy.underAgeOfConsent},
                       {"doNotSell", privacy.doNotSell},
                       {"personalised", privacy.personalised()}};
    platform::Services::events().record(std::move(line));
}

namespace {

class RecordingClient : public AdPresentationClient {
public:
    RecordingClient(AdPresentation presentation, std::weak_ptr<AdPresentationClient> client,
                    std::weak_ptr<RecordingAdPresenter::Clients> held)
        : m_presentation(std::move(presentation)), m_client(std::move(client)), m_held(std::move(held)) {}

    void presentationClicked(uint64_t id) override {
        record("click", m_presentation);
        // If the network's client is already gone, the click is still recorded and the forwarding
        // is skipped.
        if (auto client = m_client.lock()) client->presentationClicked(id);
    }
    void presentationCompleted(uint64_t id) override {
        record("complete", m_presentation);
        if (auto client = m_client.lock()) client->presentationCompleted(id);
    }
    void presentationClosed(uint64_t id) override {
        record("close", m_presentation);
        // The presenter that reports the close holds this client for the
        // call, so it may leave the held ones now.
        if (auto held = m_held.lock()) held->erase(id);
        if (auto client = m_client.lock()) client->presentationClosed(id);
    }

private:
    // A copy, because the callbacks bring only an id while each line needs the whole presentation.
    AdPresentation m_presentation;
    std::weak_ptr<AdPresentationClient> m_client;
    // Weak, because the map owns this client: a shared pointer back to it would be a cycle that
    // frees neither.
    std::weak_ptr<RecordingAdPresenter::Clients> m_held;
};

}  // namespace

RecordingAdPresenter::RecordingAdPresenter(std::shared_ptr<platform::ads::AdPresenter> shows)
    : m_shows(std::move(shows)), m_clients(std::make_shared<Clients>()) {}

void RecordingAdPresenter::show(const AdPresentation& presentation, std::weak_ptr<AdPresentationClient> client) {
    record("show", presentation);
    // The map entry keeps the wrapper alive after this function returns. It is made before the
    // wrapped show runs, so a callback during that call finds it in place.
    auto recording = std::make_shared<RecordingClient>(presentation, std::move(client), m_clients);
    (*m_clients)[presentation.id] = recording;
    m_shows->show(presentation, recording);
}

void RecordingAdPresenter::hide(uint64_t id) {
    m_clients->erase(id);
    m_shows->hide(id);
}

}  // namespace adevents
