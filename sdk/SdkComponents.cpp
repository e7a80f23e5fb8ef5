/*
 * Binds the two SDK scene components to the engine's registry by text name and member pointer. The
 * strings are separate from the C++ names, so renaming a member leaves its string, and the scenes
 * that use it, unchanged.
 */
#include "sdk/SdkComponents.h"

#include "sdk/VemuAbout.h"
#include "sdk/VemuShare.h"

void registerSdkComponents(engine::ComponentRegistry& registry) {
    registry.add<VemuAbout>("VemuAbout")
        .field("shareButton", &VemuAbout::shareButton)
        .field("privacyButton", &VemuAbout::privacyButton)
        .field("feedbackButton", &VemuAbout::feedbackButton)
        .field("closeButton", &VemuAbout::closeButton)
        .field("appNameText", &VemuAbout::appNameText)
        .field("appVersionText", &VemuAbout::appVersionText)
        .method("onPrivacyClicked", &VemuAbout::onPrivacyClicked)
        .method("onFeedbackClicked", &VemuAbout::onFeedbackClicked)
        .method("onCloseClicked", &VemuAbout::onCloseClicked);
    registry.add<VemuShare>("VemuShare").method("onClick", &VemuShare::onClick);
}
