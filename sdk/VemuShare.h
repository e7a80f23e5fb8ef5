#pragma once
// VemuShare: a share button. Before its first frame it registers onClick on
// the UIButton of its own object; a click hands the stored subject and body
// (either may be none) to VEMUManager::shareString. Main thread only.
#include "engine/GameObject.h"
#include "sdk/VEMUUtil.h"

class VemuShare : public engine::Behaviour {
public:
    VEMUString m_shareSubject;
    VEMUString m_shareBody;

    // Stores both texts, none included.
    void setShareInfo(const VEMUString& subject, const VEMUString& body);
    void onClick();

    void start() override;
};
