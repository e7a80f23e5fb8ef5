/*
 * Runs an about panel: start() sets the labels and hooks three buttons to their handlers, and
 * update() relabels once the current language index differs from the one the labels were set in.
 * setAboutParam stores the addresses and hands the share texts on, so a click uses what is stored
 * at that moment. The handlers end in the platform's URL opener, in VEMUManager's mail call or in
 * hiding the panel.
 */
#include "sdk/VemuAbout.h"

#include <algorithm>
#include <cctype>

#include "platform/Services.h"
#include "sdk/VEMULocalization.h"
#include "sdk/VEMUManager.h"
#include "sdk/VemuShare.h"

namespace {
// A missing button, or one without a text label, is skipped, so a scene may leave either out.
void labelButton(const engine::Ref<engine::UIButton>& button, const std::string& id) {
    if (!button) return;
    if (auto* label = button->gameObject().getComponentInChildren<engine::UIText>())
        label->text = VEMULocalization::getString(id);
}

bool isHttpUrl(const std::string& url) {
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0;
}
}  // namespace

void VemuAbout::localize() {
    // The game's identity: its own name (else the text for "appname").
    if (auto* text = appNameText.get()) text->text = VEMUManager::gameIdentity().name;
    labelButton(privacyButton, "Privacy");
    labelButton(feedbackButton, "Feedback");
    // Storing the index here stops update() from relabelling again on its next call.
    m_language = VEMULocalization::m_currentLanguageIndex;
}

void VemuAbout::update() {
    if (m_language != VEMULocalization::m_currentLanguageIndex) localize();
}

void VemuAbout::start() {
    localize();
    if (auto* text = appVersionText.get()) text->text = VEMUManager::gameIdentity().version;

    engine::Ref<VemuAbout> self(this);
    auto wire = [&self](const engine::Ref<engine::UIButton>& button, void (VemuAbout::*handler)()) {
        // self is copied into the listener because wire's reference to it ends with start().
        if (auto* b = button.get()) b->addListener([self, handler] {
            if (VemuAbout* about = self.get()) (about->*handler)();
        });
    };
    wire(privacyButton, &VemuAbout::onPrivacyClicked);
    wire(feedbackButton, &VemuAbout::onFeedbackClicked);
    wire(closeButton, &VemuAbout::onCloseClicked);
}

void VemuAbout::setAboutParam(const VEMUString& shareSubject, const VEMUString& shareBody, const VEMUString& privacy,
                              const VEMUString& bbs) {
    if (auto* button = shareButton.get()) {
        if (shareSubject) {
            if (auto* share = button->getComponent<VemuShare>()) share->setShareInfo(shareSubject, shareBody);
        } else {
            // A later call with a subject stores the texts but does not activate the button again.
            button->gameObject().setActive(false);
        }
    }
    if (privacy) m_privacy = privacy;
    if (bbs) m_bbs = bbs;
}

void VemuAbout::onPrivacyClicked() {
    if (!m_privacy) return;
    // A present but empty address fails this test too and gets the warning.
    if (!isHttpUrl(*m_privacy)) {
        VEMUUtil::VEMULog(VEMUUtil::LOG_TYPE_WARNING, TAG, "privacy address is not http(s), not opened " + *m_privacy);
        return;
    }
    platform::Services::device().openUrl(*m_privacy);
}

void VemuAbout::onFeedbackClicked() {
    // The body names the game, so that the support mailbox knows which one
    // (and which version) the player writes about.
    const VEMUGameIdentity identity = VEMUManager::gameIdentity();
    // Name "Dice", version "1.2" and id "app.dice" give the body "Dice 1.2 (app.dice)".
    VEMUManager::mailString(VEMUManager::feedbackMailAddress(), VEMULocalization::getString("Feedback"),
                            identity.name + " " + identity.version + " (" + identity.appId + ")");
}

void VemuAbout::onCloseClicked() { gameObject().setActive(false); }
