/*
 * Stands in for a screen: it lists the shown ads, counts the full-screen ones down in tick(), and
 * reports clicks, completion and closing to each ad's client. Time running out, finish(),
 * finishAll() and close() all go through end(), which differs only in whether completion is
 * reported. Banners are not timed and stay until hidden, finished or closed by id.
 */
#include "platform/ads/AdPresenter.h"

#include <algorithm>

namespace platform::ads {

const char* adFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
    }
    return "unknown";
}

void HeadlessAdPresenter::show(const AdPresentation& presentation, std::weak_ptr<AdPresentationClient> client) {
    m_entries.push_back({presentation, std::move(client), m_displaySeconds});
    ++m_shownCount;
    // Comes after the entry is stored, because click() looks the id up. The client hears the click
    // while still inside its own show() call, so it must have registered the id beforehand.
    if (m_clickEachShow) click(presentation.id);
}

void HeadlessAdPresenter::hide(uint64_t id) {
    std::erase_if(m_entries, [id](const Entry& e) { return e.presentation.id == id; });
}

HeadlessAdPresenter::Entry* HeadlessAdPresenter::find(uint64_t id) {
    for (auto& e : m_entries)
        if (e.presentation.id == id) return &e;
    return nullptr;
}

void HeadlessAdPresenter::tick(double seconds) {
    // Collect first: a report may make the network show or hide other ads.
    std::vector<uint64_t> due;
    for (auto& e : m_entries) {
        if (e.presentation.format == AdFormat::Banner) continue;
        // With 0.5 s to display and ticks of 0.2 s, 0.3, 0.1 and then -0.1 remain, so the ad ends
        // on the third tick.
        e.remaining -= seconds;
        if (e.remaining <= 0) due.push_back(e.presentation.id);
    }
    // An ad that an earlier report in this loop caused to be hidden is no longer found, and end()
    // skips it.
    for (uint64_t id : due) end(id, true);
}

bool HeadlessAdPresenter::hasTimedWork() const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [](const Entry& e) { return e.presentation.format != AdFormat::Banner; });
}

std::vector<AdPresentation> HeadlessAdPresenter::onScreen() const {
    std::vector<AdPresentation> out;
    for (auto& e : m_entries) out.push_back(e.presentation);
    return out;
}

void HeadlessAdPresenter::click(uint64_t id) {
    Entry* e = find(id);
    if (!e) return;
    if (auto client = e->client.lock()) client->presentationClicked(id);
}

void HeadlessAdPresenter::finish(uint64_t id) { end(id, true); }
void HeadlessAdPresenter::close(uint64_t id) { end(id, false); }

void HeadlessAdPresenter::finishAll() {
    std::vector<uint64_t> ids;
    for (auto& e : m_entries)
        if (e.presentation.format != AdFormat::Banner) ids.push_back(e.presentation.id);
    for (uint64_t id : ids) end(id, true);
}

void HeadlessAdPresenter::end(uint64_t id, bool completed) {
    Entry* e = find(id);
    if (!e) return;
    // The client is taken out first because hide() destroys the entry `e` points to. Removing the
    // entry before reporting lets the client show or hide ads from its callbacks, and makes a
    // second end() for the same id do nothing.
    auto client = e->client.lock();
    hide(id);
    if (!client) return;
    if (completed) client->presentationCompleted(id);
    client->presentationClosed(id);
}

}  // namespace platform::ads
