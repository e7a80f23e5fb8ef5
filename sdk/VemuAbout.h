#pragma once
// VemuAbout: controller of an about panel (app name and version, privacy,
// feedback, close and share buttons).
//
// Before the panel's first frame (once per panel object, however often it is
// closed and opened again) it fills the labels with the localized "appname",
// the app's version, "Privacy" and "Feedback" (the first text label on each
// of those buttons or their children), and registers onPrivacyClicked,
// onFeedbackClicked and onCloseClicked. The share button wires itself
// through its own VemuShare. The button listeners hold the panel weakly, so
// a click after the panel is gone does nothing. A language chosen later
// (VEMULocalization::setLanguageChoice) relabels the panel while it shows.
// Main thread only.
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/UI.h"
#include "sdk/VEMUUtil.h"

class VemuAbout : public engine::Behaviour {
public:
    static constexpr const char* TAG = "VemuAbout";

    // Set by the scene.
    engine::Ref<engine::UIButton> shareButton;  // carries a VemuShare
    engine::Ref<engine::UIButton> privacyButton;
    engine::Ref<engine::UIButton> feedbackButton;
    engine::Ref<engine::UIButton> closeButton;
    engine::Ref<engine::UIText> appNameText;
    engine::Ref<engine::UIText> appVersionText;

    VEMUString m_privacy;  // privacy policy address
    VEMUString m_bbs;      // kept; nothing reads it

    // A present subject goes with the body (even none) to the share button's
    // VemuShare; an absent one hides the share button's object. A present
    // privacy / bbs replaces the stored one, an absent one keeps it.
    void setAboutParam(const VEMUString& shareSubject, const VEMUString& shareBody, const VEMUString& privacy,
                       const VEMUString& bbs);

    // Opens m_privacy with the platform's URL opener when it is set; only
    // http and https addresses are opened (others: one warning line).
    void onPrivacyClicked();
    // A mail to the feedback address, subject the text for "Feedback", no body.
    void onFeedbackClicked();
    // Deactivates the panel's own object.
    void onCloseClicked();

    // The labels' texts in the language in force.
    void localize();

    void start() override;
    void update() override;

private:
    int m_language = 0;  // the language index the labels were set in
};
