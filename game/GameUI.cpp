/*
 * Runs one level scene from title to result. awake publishes the instance and decides whether to
 * skip the title, start builds the hint and settings panel and fills the texts, and update watches
 * for a language change, the first press and the back key. Buttons and Detector then move the flow
 * on by switching panels or loading a scene. Only the static levelValue and the stored "level"
 * preference carry over between scenes; the other state belongs to the scene's own object.
 */
#include "game/GameUI.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/World.h"
#include "game/AudiSource.h"
#include "game/GameLog.h"
#include "game/GameSettings.h"
#include "game/GameTexts.h"
#include "game/InputControls.h"
#include "game/PlayerControl.h"
#include "game/RayCastReflection.h"
#include "game/SettingsPanel.h"
#include "platform/ProcessState.h"
#include "platform/Services.h"
#include "sdk/VEMULocalization.h"
#include "sdk/VEMUManager.h"
#include "sdk/VemuAbout.h"

// The about panel's texts are the build's settings (cmake/DominoesOptions.cmake),
// the same for every build of the game: none falls back to a stand-in.
#if !defined(DOM_PRIVACY_URL) || !defined(DOM_SHARE_SUBJECT) || !defined(DOM_SHARE_BODY)
#error "game/CMakeLists.txt passes DOM_PRIVACY_URL, DOM_SHARE_SUBJECT and DOM_SHARE_BODY"
#endif

engine::Ref<GameUI> GameUI::instance;
int GameUI::levelValue = 0;

namespace {
// Both statics outlive a scene, so they are put back to their initial values together with the
// other registered process state.
[[maybe_unused]] const bool kReset = platform::ProcessState::add("GameUI", platform::ProcessState::kState, [] {
    GameUI::instance = nullptr;
    GameUI::levelValue = 0;
});
}  // namespace

namespace {
// A text component found under the button takes the caption; the button's own label is used only
// when there is none.
void labelOf(engine::UIButton* button, const std::string& id) {
    if (!button) return;
    if (auto* text = button->gameObject().getComponentInChildren<engine::UIText>()) text->text = VEMULocalization::getString(id);
    else button->label = VEMULocalization::getString(id);
}

// The panel's texts and addresses come from the build settings; an empty
// share subject hides the share button.
void configureAbout(engine::GameObject& panel) {
    VemuAbout* about = panel.getComponent<VemuAbout>();
    if (!about) return;
    const std::string subject = DOM_SHARE_SUBJECT;
    const VEMUString privacy = std::string(DOM_PRIVACY_URL).empty() ? VEMUString() : VEMUString(DOM_PRIVACY_URL);
    about->setAboutParam(subject.empty() ? VEMUString() : VEMUString(subject), VEMUString(DOM_SHARE_BODY), privacy,
                         std::nullopt);
    labelOf(about->shareButton.get(), "share");
    labelOf(about->closeButton.get(), "close");
}

void recordOutcome(int level, bool won) {
    nlohmann::ordered_json event;
    event["kind"] = "outcome";
    event["level"] = level;
    event["result"] = won ? "won" : "lost";
    platform::Services::events().record(std::move(event));
}
}  // namespace

void GameUI::setActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (engine::GameObject* o = object.get()) o->setActive(active);
}

// Each behaviour is enabled on its own, so a ball lacking one still gets the others. Nothing in
// this class disables them again; the title state relies on a freshly loaded scene having them
// off.
void GameUI::enablePlayer() {
    engine::GameObject* ball = player.get();
    if (!ball) return;
    if (auto* c = ball->getComponent<PlayerControl>()) c->setEnabled(true);
    if (auto* c = ball->getComponent<InputControls>()) c->setEnabled(true);
    if (auto* c = ball->getComponent<RayCastReflection>()) c->setEnabled(true);
}

void GameUI::awake() {
    instance = engine::Ref<GameUI>(this);
    GameSettings::apply(world());
    player = engine::Ref<engine::GameObject>(world().findWithTag("Player"));
    // From the second press of Play on, level scenes open straight into play;
    // the first two after a fresh start or a Home show their title.
    if (levelValue > 1) {
        // Counted from a fresh start: the first Play makes levelValue 1, so the next scene still
        // shows its title; Play there makes it 2, and the scene after that lands here.
        setActive(TitlePanel, false);
        enablePlayer();
    }
}

void GameUI::start() {
    m_level = world().activeBuildIndex();
    // The hint and the settings panel must exist before setTexts, which captions the hint and
    // refreshes the panel along with the rest.
    if (m_level == 1) showAimHint();
    m_settings = engine::Ref<SettingsPanel>(
        SettingsPanel::build(world(), transform(), TitlePanel.get(), AboutButton.get()));
    setTexts();
    if (engine::GameObject* panel = AboutPanel.get()) configureAbout(*panel);
    VEMUManager::levelStart(engine::Ref<engine::GameObject>(&gameObject()), std::to_string(m_level), m_level,
                            std::string("0"));
}

SettingsPanel* GameUI::settingsPanel() const { return m_settings.get(); }

// Every text of the scene's UI in the language in force.
void GameUI::setTexts() {
    const std::string n = std::to_string(m_level);
    if (engine::UIText* t = levelNumber.get()) t->text = VEMULocalization::getString("level") + ": " + n;
    if (engine::UIText* t = m_title.get()) t->text = VEMULocalization::getString("appname");
    if (engine::UIText* t = m_LC.get()) t->text = VEMULocalization::getString("levelcomp");
    if (engine::UIText* t = m_LF.get()) t->text = VEMULocalization::getString("opps");
    if (engine::UIText* t = m_tapPlay.get()) t->text = VEMULocalization::getString("taptoplay");
    localizeTexts();
    if (engine::GameObject* hint = m_aimHint.get())
        if (auto* text = hint->getComponentInChildren<engine::UIText>())
            text->text = gametext::text(gametext::kAimHint, "Drag to aim, release to shoot");
    labelOf(AboutButton.get(), "about");
    if (engine::GameObject* panel = AboutPanel.get()) {
        if (VemuAbout* about = panel->getComponent<VemuAbout>()) {
            about->localize();
            labelOf(about->shareButton.get(), "share");
            labelOf(about->closeButton.get(), "close");
        }
    }
    if (SettingsPanel* settings = m_settings.get()) settings->refresh();
    // Marks the texts as current. Without this, update would see a difference and set every text
    // again each frame. It also has to precede recordTexts, which reports the language from this
    // member.
    m_textsLanguage = VEMULocalization::m_currentLanguageIndex;
    recordTexts();
}

// One "texts" line: every text and caption under this object, by object name.
void GameUI::recordTexts() {
    // Objects are keyed by name, so when two share a name the one visited later replaces the
    // earlier entry.
    nlohmann::ordered_json texts = nlohmann::ordered_json::object();
    std::vector<engine::Transform*> pending{&transform()};
    while (!pending.empty()) {
        // Taking from the front walks the tree level by level, so parents are recorded before
        // their children. The active state is not checked here.
        engine::Transform* t = pending.front();
        pending.erase(pending.begin());
        for (engine::Transform* child : t->children()) pending.push_back(child);
        const engine::GameObject& object = t->gameObject();
        if (const auto* text = object.getComponent<engine::UIText>(); text && !text->text.empty())
            texts[object.name()] = text->text;
        else if (const auto* button = object.getComponent<engine::UIButton>(); button && !button->label.empty())
            texts[object.name()] = button->label;
    }
    nlohmann::ordered_json event;
    event["kind"] = "texts";
    event["language"] = m_textsLanguage == VEMULocalization::STRING_CHINESE ? "zh" : "en";
    event["choice"] = VEMULocalization::languageChoice();
    event["texts"] = std::move(texts);
    platform::Services::events().record(std::move(event));
}

void GameUI::localizeTexts() {
    std::vector<engine::Transform*> pending{&transform()};
    while (!pending.empty()) {
        engine::Transform* t = pending.back();
        pending.pop_back();
        engine::GameObject& object = t->gameObject();
        // The settings panel captions its own keys.
        if (object.getComponent<SettingsPanel>()) continue;
        for (engine::Transform* child : t->children()) pending.push_back(child);
        engine::UIButton* button = object.getComponent<engine::UIButton>();
        if (!button) continue;
        // An object named "Play" looks up "play". The caption already shown is passed as the
        // fallback, so a button whose id is not in the tables keeps its text.
        const std::string id = gametext::buttonTextId(object.name());
        if (engine::UIText* own = object.getComponent<engine::UIText>()) own->text = gametext::text(id, own->text);
        else button->label = gametext::text(id, button->label);
    }
    // The level label reads over the translucent panels, not under them.
    if (engine::UIText* t = levelNumber.get()) t->transform().setAsLastSibling();
}

// A dark strip along the bottom with one line on how to aim, inside the
// in-game panel so it shows only while playing.
void GameUI::showAimHint() {
    // The hint hangs under the in-game panel, so without that panel there is none and m_aimHint
    // stays empty.
    engine::GameObject* panel = InGamePanel.get();
    if (!panel) return;
    engine::GameObject& hint = world().createObject("AimHint", &panel->transform());
    auto& rect = hint.addComponent<engine::UIRect>();
    rect.anchorMin = {0.1f, 0.02f};
    rect.anchorMax = {0.9f, 0.095f};
    hint.addComponent<engine::UIPanel>().color = {0, 0, 0, 0.5f};
    engine::GameObject& line = world().createObject("AimHintText", &hint.transform());
    line.addComponent<engine::UIRect>();
    auto& text = line.addComponent<engine::UIText>();
    text.text = gametext::text(gametext::kAimHint, "Drag to aim, release to shoot");
    text.fontSize = 0.042f;
    m_aimHint = engine::Ref<engine::GameObject>(&hint);
}

void GameUI::update() {
    if (m_textsLanguage != VEMULocalization::m_currentLanguageIndex) setTexts();
    if (engine::GameObject* hint = m_aimHint.get()) {
        const engine::GameObject* ball = player.get();
        const PlayerControl* control = ball ? ball->getComponent<PlayerControl>() : nullptr;
        // InputControls raises isClicking on a press. Once the hint is destroyed the weak handle
        // yields nothing, so this block and the hint's part of setTexts are skipped from then on.
        if (control && control->isClicking) world().destroy(*hint);
    }
    // The order below sets the priority of the back key: an open settings panel takes it first,
    // then a visible title quits, and in any other state it leads Home.
    if (!world().input().backKeyDown()) return;
    if (SettingsPanel* settings = m_settings.get(); settings && settings->isOpen()) {
        settings->close();
        return;
    }
    engine::GameObject* title = TitlePanel.get();
    if (title && title->activeSelf()) platform::Services::device().quit();
    else Home();
}

void GameUI::Play() {
    setActive(TitlePanel, false);
    setActive(InGamePanel, true);
    enablePlayer();
    // Counted after the panels are switched, this affects only scenes loaded later, when their
    // awake reads it.
    ++levelValue;
}

void GameUI::Retry() {
    // levelValue is kept, so after two or more presses of Play the reloaded level opens straight
    // into play.
    world().loadScene(world().activeBuildIndex());
    setActive(TitlePanel, false);
}

void GameUI::Next() {
    const int n = world().activeBuildIndex();
    // The last level, 53, has no successor: Home reloads that same scene with its title, and the
    // stored level is not changed. From level 7, by contrast, 8 is stored and loaded.
    if (n >= maxLevel) {
        Home();
        return;
    }
    platform::Services::prefs().setInt("level", n + 1);
    world().loadScene(n + 1);
}

void GameUI::Home() {
    world().loadScene(world().activeBuildIndex());
    // With the count back at 0, the reloaded scene's awake leaves the title up, since it hides it
    // only above 1.
    levelValue = 0;
    setActive(TitlePanel, true);
}

void GameUI::About() { setActive(AboutPanel, true); }

// Each call writes an outcome event and reports to VEMUManager, so one call per won level keeps
// both records right.
void GameUI::LevelComplete() {
    gameWin = true;
    setActive(InGamePanel, false);
    gamelog::line("GameComplete");
    setActive(LevelCompletePanel, true);
    recordOutcome(world().activeBuildIndex(), true);
    GameSettings::vibrate(GameSettings::Pulse::Win);
    const int n = world().activeBuildIndex();
    VEMUManager::levelSuccess(engine::Ref<engine::GameObject>(&gameObject()), std::to_string(n), n, std::nullopt,
                              std::string("0"), true);
}

void GameUI::LevelFail() {
    gameLoose = true;
    setActive(InGamePanel, false);
    setActive(LevelFailPanel, true);
    // The sound is skipped when no AudiSource exists; the outcome is recorded either way.
    if (AudiSource* audio = AudiSource::instance.get()) audio->playSound(audio->fail);
    recordOutcome(world().activeBuildIndex(), false);
    const int n = world().activeBuildIndex();
    VEMUManager::levelFailure(engine::Ref<engine::GameObject>(&gameObject()), std::to_string(n), n, std::nullopt,
                              std::string("0"), false);
}
