#pragma once
// The settings panel of the title screen: sound on / off, vibration on / off
// (only where the device can vibrate) and the language (English, Chinese, as
// the system), each a button; Close (or the back key, through GameUI) hides
// it. Every change is stored at once (game/GameSettings.h) and shows at
// once: the switches' captions, the chosen language's key, and every text of
// the game when the language changes.
//
// GameUI builds it in code beside the About button of the title screen, so
// every level scene has it without a line in the scene files:
//
//   Settings         button on TitlePanel        opens the panel
//   SettingsPanel    full-screen panel, hidden   (this behaviour)
//     SettingsTitle, LanguageTitle               captions
//     Sound, Vibration                           switches
//     English, Chinese, SystemLanguage           the language keys
//     CloseSettings                              hides the panel
//
// The keys are at least 10 % of the screen's height (an upright phone) or
// 13 % (held sideways, two columns): 48 CSS pixels and more on phones from
// 360 x 640 on, and on every window the board fits. Main thread only.
#include <string>

#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/UI.h"

class SettingsPanel : public engine::Behaviour {
public:
    // Builds the panel under `parent` (hidden) and its Settings button on
    // `titlePanel`, beside `aboutButton` (which moves left to make room);
    // none when there is no title panel.
    static SettingsPanel* build(engine::World& world, engine::Transform& parent, engine::GameObject* titlePanel,
                                engine::UIButton* aboutButton);

    void open();
    void close();
    bool isOpen() const { return gameObject().activeSelf(); }

    void toggleSound();
    void toggleVibration();
    // "en", "zh" or "" (as the system).
    void chooseLanguage(const std::string& code);

    // Captions, key colours and the vibration switch's presence, from the
    // settings as they are now.
    void refresh();

    void update() override;

private:
    void layout(bool upright);

    engine::Ref<engine::UIButton> m_open;  // on the title screen
    engine::Ref<engine::UIText> m_title, m_languageTitle;
    engine::Ref<engine::UIButton> m_sound, m_vibration, m_english, m_chinese, m_system, m_close;
    int m_layout = -1;  // 1 upright, 0 sideways, -1 not laid out
};
