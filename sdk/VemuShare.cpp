/*
 * Passes a click on its own object's button to VEMUManager with the texts stored last; without
 * such a button start() registers nothing.
 */
#include "sdk/VemuShare.h"

#include "engine/UI.h"
#include "sdk/VEMUManager.h"

void VemuShare::setShareInfo(const VEMUString& subject, const VEMUString& body) {
    m_shareSubject = subject;
    m_shareBody = body;
}

void VemuShare::onClick() { VEMUManager::shareString(m_shareSubject, m_shareBody); }

void VemuShare::start() {
    auto* button = getComponent<engine::UIButton>();
    if (!button) return;
    engine::Ref<VemuShare> self(this);
    button->addListener([self] {
        if (VemuShare* share = self.get()) share->onClick();
    });
}
