#pragma once
// The level flow of one level scene: which of the four screens shows (title,
// in game, level complete, level failed), what the buttons and the back key
// do, and where progress is stored.
//
// Screens and the player's behaviours:
//   Title    scene load with levelValue < 2, or Home       behaviours off
//   Playing  Play, or scene load with levelValue >= 2       on
//   Won      LevelComplete (from Detector)                  stay on
//   Lost     LevelFail (from Detector)                      stay on
//
// Progress: the "level" preference (a build index) is written only by Next
// and read only by StartScene. levelValue counts presses of Play since the
// process started or since the last Home, across scene loads.
//
// Texts: at start the five labels get their texts from the string tables,
// every button under this object its caption (id: the button's name in lower
// case, the scene's label when the tables lack it), and level 1 shows a hint
// on aiming until the first drag. The level label is drawn over the panels.
// A language chosen while the scene runs sets every text again at once (the
// labels, the captions, the about and settings panels), and each setting of
// the texts is one "texts" line in the events file.
//
// Settings: the title screen's Settings button beside About opens the
// settings panel (game/SettingsPanel.h), built in code at start; the back key
// closes that panel first. The stored sound setting goes into the world when
// the scene is made; a won level is a vibration pulse (game/GameSettings.h).
//
// Level number = the scene's build index (1..maxLevel). Main thread only.
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/UI.h"

class SettingsPanel;

class GameUI : public engine::Behaviour {
public:
    // The newest level scene's GameUI (a weak handle: none once it is gone).
    static engine::Ref<GameUI> instance;
    static int levelValue;
    static constexpr int maxLevel = 53;

    engine::Ref<engine::GameObject> LevelCompletePanel;
    engine::Ref<engine::GameObject> LevelFailPanel;
    engine::Ref<engine::GameObject> TitlePanel;
    engine::Ref<engine::GameObject> InGamePanel;
    // The ball (tag "Player"); found when created, set again by Detector.
    engine::Ref<engine::GameObject> player;
    engine::Ref<engine::UIText> levelNumber;
    engine::Ref<engine::UIText> m_title;
    engine::Ref<engine::UIText> m_LC;
    engine::Ref<engine::UIText> m_LF;
    engine::Ref<engine::UIText> m_tapPlay;
    // The title screen's About button and the about panel it opens (a
    // VemuAbout, configured from the build settings when the scene starts).
    engine::Ref<engine::UIButton> AboutButton;
    engine::Ref<engine::GameObject> AboutPanel;
    bool gameWin = false;
    bool gameLoose = false;

    void awake() override;
    void start() override;
    void update() override;

    // Button handlers (the scene's UIButtons call these; the back key runs Home).
    void Play();
    void Retry();
    void Next();
    void Home();
    // Shows the about panel; its own Close hides it again.
    void About();

    // Called by Detector.
    void LevelComplete();
    void LevelFail();

    // The build index read when the scene started.
    int level() const { return m_level; }
    // The title screen's settings panel (none before start, or without a TitlePanel).
    SettingsPanel* settingsPanel() const;

private:
    void setTexts();
    void recordTexts();
    void localizeTexts();
    void showAimHint();
    void enablePlayer();
    void setActive(const engine::Ref<engine::GameObject>& object, bool active);

    int m_level = 0;
    engine::Ref<engine::GameObject> m_aimHint;  // level 1 until the first drag
    engine::Ref<SettingsPanel> m_settings;
    int m_textsLanguage = 0;  // VEMULocalization's language index the texts were set in
};
