/*
 * Builds the settings panel and its opener in code, then keeps captions, colours and positions in
 * step with the stored settings. build() creates the objects, wires each button to a member
 * function and calls refresh() once. A click on a switch or language key changes the setting
 * through GameSettings or VEMULocalization, and refresh() reads the result back, so the widgets
 * hold no setting of their own. refresh() also voids m_layout, which makes the next update() place
 * the widgets again, while open() lays them out at once.
 */
#include "game/SettingsPanel.h"

#include "engine/World.h"
#include "game/GameSettings.h"
#include "game/GameTexts.h"
#include "platform/Services.h"
#include "sdk/VEMULocalization.h"

namespace {

const engine::Color kPanel{0.04f, 0.05f, 0.1f, 0.92f};
// kOn and kOff tint the two switches, kChosen and kOther the language keys; Close takes kOff as a
// neutral colour.
const engine::Color kOn{0.2f, 0.7f, 0.35f, 1};
const engine::Color kOff{0.45f, 0.5f, 0.55f, 1};
const engine::Color kChosen{0.95f, 0.6f, 0.1f, 1};
const engine::Color kOther{0.25f, 0.45f, 0.8f, 1};

void place(engine::GameObject* object, float x0, float y0, float x1, float y1) {
    if (!object) return;
    if (auto* rect = object->getComponent<engine::UIRect>()) {
        rect->anchorMin = {x0, y0};
        rect->anchorMax = {x1, y1};
    }
}

// Turns a reference that yields nothing into a null object, which place() accepts.
template <class T>
engine::GameObject* objectOf(const engine::Ref<T>& ref) {
    T* c = ref.get();
    return c ? &c->gameObject() : nullptr;
}

// Only the size is fixed here; the words come from refresh() and the anchors from layout().
engine::UIText& caption(engine::World& world, const char* name, engine::Transform& parent, float size) {
    engine::GameObject& object = world.createObject(name, &parent);
    object.addComponent<engine::UIRect>();
    auto& text = object.addComponent<engine::UIText>();
    text.fontSize = size;
    return text;
}

// The button has no caption, listener or place yet: refresh(), wire and place() supply them.
engine::UIButton& key(engine::World& world, const char* name, engine::Transform& parent) {
    engine::GameObject& object = world.createObject(name, &parent);
    object.addComponent<engine::UIRect>();
    return object.addComponent<engine::UIButton>();
}

}  // namespace

SettingsPanel* SettingsPanel::build(engine::World& world, engine::Transform& parent, engine::GameObject* titlePanel,
                                    engine::UIButton* aboutButton) {
    // Tested before anything is created, so a build that is turned down leaves no objects behind.
    if (!titlePanel) return nullptr;
    engine::GameObject& object = world.createObject("SettingsPanel", &parent);
    // Hidden before it is a panel: building it is no "panel hidden" event.
    object.setActive(false);
    object.addComponent<engine::UIRect>();
    object.addComponent<engine::UIPanel>().color = kPanel;
    auto& panel = object.addComponent<SettingsPanel>();
    engine::Transform& t = object.transform();

    panel.m_title = engine::Ref<engine::UIText>(&caption(world, "SettingsTitle", t, 0.08f));
    panel.m_sound = engine::Ref<engine::UIButton>(&key(world, "Sound", t));
    panel.m_vibration = engine::Ref<engine::UIButton>(&key(world, "Vibration", t));
    panel.m_languageTitle = engine::Ref<engine::UIText>(&caption(world, "LanguageTitle", t, 0.05f));
    panel.m_english = engine::Ref<engine::UIButton>(&key(world, "English", t));
    panel.m_chinese = engine::Ref<engine::UIButton>(&key(world, "Chinese", t));
    panel.m_system = engine::Ref<engine::UIButton>(&key(world, "SystemLanguage", t));
    panel.m_close = engine::Ref<engine::UIButton>(&key(world, "CloseSettings", t));
    // refresh() recolours the switches and language keys but not Close, so its colour is set once
    // here.
    if (auto* close = panel.m_close.get()) close->color = kOff;

    // The Settings key takes About's size and row; the two share the row's middle.
    engine::UIButton& opener = key(world, "Settings", titlePanel->transform());
    // These anchors hold when there is no About button or it has no rectangle.
    engine::Vec2 lo{0.4f, 0.06f}, hi{0.6f, 0.15f};
    if (aboutButton) {
        opener.color = aboutButton->color;
        if (auto* rect = aboutButton->getComponent<engine::UIRect>()) {
            lo = rect->anchorMin;
            hi = rect->anchorMax;
            // About at 0.4..0.6 has width 0.2 and middle 0.5, so it moves to 0.28..0.48 and
            // Settings takes 0.52..0.72. The width is taken from the copies lo and hi before
            // either button's anchors change.
            const float width = hi.x - lo.x, gap = 0.04f, middle = (lo.x + hi.x) * 0.5f;
            rect->anchorMin.x = middle - gap * 0.5f - width;
            rect->anchorMax.x = middle - gap * 0.5f;
            lo.x = middle + gap * 0.5f;
            hi.x = middle + gap * 0.5f + width;
        }
    }
    place(&opener.gameObject(), lo.x, lo.y, hi.x, hi.y);
    panel.m_open = engine::Ref<engine::UIButton>(&opener);

    engine::Ref<SettingsPanel> self(&panel);
    // wire may hold self by reference because it is used only within build(). The listener copies
    // it, since the button keeps the listener after build() returns, and a click does nothing once
    // the reference yields no panel.
    auto wire = [&self](const engine::Ref<engine::UIButton>& button, auto action) {
        if (auto* b = button.get()) b->addListener([self, action] {
            if (SettingsPanel* p = self.get()) action(*p);
        });
    };
    wire(panel.m_open, [](SettingsPanel& p) { p.open(); });
    wire(panel.m_sound, [](SettingsPanel& p) { p.toggleSound(); });
    wire(panel.m_vibration, [](SettingsPanel& p) { p.toggleVibration(); });
    wire(panel.m_english, [](SettingsPanel& p) { p.chooseLanguage("en"); });
    wire(panel.m_chinese, [](SettingsPanel& p) { p.chooseLanguage("zh"); });
    wire(panel.m_system, [](SettingsPanel& p) { p.chooseLanguage(""); });
    wire(panel.m_close, [](SettingsPanel& p) { p.close(); });
    // The Settings key sits outside the hidden panel, so it needs its caption before the first
    // open().
    panel.refresh();
    return &panel;
}

void SettingsPanel::open() {
    // Must come before layout(): it settles whether the vibration key is present, which layout()
    // reads, and it resets m_layout, which layout() then sets.
    refresh();
    layout(world().screen().width < world().screen().height);
    gameObject().setActive(true);
}

void SettingsPanel::close() { gameObject().setActive(false); }

void SettingsPanel::toggleSound() {
    GameSettings::setSoundOn(world(), !GameSettings::soundOn());
    refresh();
}

void SettingsPanel::toggleVibration() {
    GameSettings::setVibrationOn(!GameSettings::vibrationOn());
    refresh();
}

void SettingsPanel::chooseLanguage(const std::string& code) {
    VEMULocalization::setLanguageChoice(code);
    // Follows the change because it looks up every caption again and compares the stored choice
    // with each key's code.
    refresh();
}

void SettingsPanel::refresh() {
    using gametext::text;
    if (auto* b = m_open.get()) b->label = text("settings", "Settings");
    if (auto* t = m_title.get()) t->text = text("settings", "Settings");
    if (auto* t = m_languageTitle.get()) t->text = text("language", "Language");
    if (auto* b = m_sound.get()) {
        const bool on = GameSettings::soundOn();
        b->label = on ? text("soundon", "Sound: on") : text("soundoff", "Sound: off");
        b->color = on ? kOn : kOff;
    }
    if (auto* b = m_vibration.get()) {
        const bool on = GameSettings::vibrationOn();
        b->label = on ? text("vibrationon", "Vibration: on") : text("vibrationoff", "Vibration: off");
        b->color = on ? kOn : kOff;
        const bool shown = platform::Services::haptics().canVibrate();
        // Compared first, so setActive() is called only when the key's presence really changes.
        if (b->gameObject().activeSelf() != shown) b->gameObject().setActive(shown);
    }
    const std::string choice = VEMULocalization::languageChoice();
    // Colours one key by comparing its code with the stored choice: "zh" gives Chinese kChosen and
    // the other two kOther.
    auto language = [&](const engine::Ref<engine::UIButton>& ref, const char* code, const char* id,
                        const char* fallback) {
        if (auto* b = ref.get()) {
            b->label = text(id, fallback);
            b->color = choice == code ? kChosen : kOther;
        }
    };
    language(m_english, "en", "english", "English");
    language(m_chinese, "zh", "chinese", "中文");
    language(m_system, "", "systemlanguage", "As the system");
    if (auto* b = m_close.get()) b->label = text("close", "Close");
    // -1 matches neither orientation, so the next update() lays out again. This is needed because
    // the vibration key may have come or gone, which moves other widgets.
    m_layout = -1;
}

void SettingsPanel::update() {
    const engine::Screen& screen = world().screen();
    // The test is strict, so a square window gets the sideways layout, here as in open().
    const bool upright = screen.width < screen.height;
    if (m_layout != (upright ? 1 : 0)) layout(upright);
    // A haptic device can come and go (a game pad plugged in).
    if (auto* b = m_vibration.get(); b && b->gameObject().activeSelf() != platform::Services::haptics().canVibrate())
        refresh();
}

void SettingsPanel::layout(bool upright) {
    m_layout = upright ? 1 : 0;
    // The null test comes first because the reference may yield no button.
    const bool vibration = objectOf(m_vibration) && objectOf(m_vibration)->activeSelf();
    if (upright) {
        // One column: title, the switches, the language row, Close.
        place(objectOf(m_title), 0.08f, 0.82f, 0.92f, 0.92f);
        place(objectOf(m_sound), 0.15f, 0.67f, 0.85f, 0.77f);
        place(objectOf(m_vibration), 0.15f, 0.54f, 0.85f, 0.64f);
        // 0.13 is the step between the switch rows (0.67 to 0.54). Without the vibration key the
        // language title moves from 0.44..0.50 to 0.57..0.63, still below the sound switch, and
        // Close stays put.
        const float shift = vibration ? 0.0f : 0.13f;
        place(objectOf(m_languageTitle), 0.08f, 0.44f + shift, 0.92f, 0.50f + shift);
        place(objectOf(m_english), 0.05f, 0.31f + shift, 0.33f, 0.41f + shift);
        place(objectOf(m_chinese), 0.36f, 0.31f + shift, 0.64f, 0.41f + shift);
        place(objectOf(m_system), 0.67f, 0.31f + shift, 0.95f, 0.41f + shift);
        place(objectOf(m_close), 0.3f, 0.1f, 0.7f, 0.2f);
    } else {
        // Two columns: the switches on the left, the languages on the right.
        place(objectOf(m_title), 0.1f, 0.84f, 0.9f, 0.95f);
        // 0.085 is half the 0.17 step between the rows (0.56 to 0.39): a lone sound switch spans
        // 0.475..0.605, centred on 0.54 as the pair is.
        const float lower = vibration ? 0.0f : 0.085f;  // alone, the sound switch sits level with the middle
        place(objectOf(m_sound), 0.1f, 0.56f - lower, 0.46f, 0.69f - lower);
        place(objectOf(m_vibration), 0.1f, 0.39f, 0.46f, 0.52f);
        place(objectOf(m_languageTitle), 0.54f, 0.72f, 0.9f, 0.8f);
        place(objectOf(m_english), 0.54f, 0.56f, 0.9f, 0.69f);
        place(objectOf(m_chinese), 0.54f, 0.39f, 0.9f, 0.52f);
        place(objectOf(m_system), 0.54f, 0.22f, 0.9f, 0.35f);
        place(objectOf(m_close), 0.35f, 0.04f, 0.65f, 0.17f);
    }
}
