#include "frontend/web/BrowserWindow.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <imgui.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/Audio.h"
#include "engine/Time.h"
#include "frontend/AdOverlay.h"
#include "frontend/FramePainter.h"
#include "frontend/FrameStats.h"
#include "frontend/GlApi.h"
#include "frontend/PointerRouter.h"
#include "frontend/UILayout.h"
#include "platform/Services.h"
#include "platform/ads/AdNetworks.h"
#include "sdk/VEMULocalization.h"

// The page side (web/page/index.html defines window.dominoesPage).
// clang-format off
EM_JS(void, dom_page_call, (const char* what), {
    const page = window.dominoesPage;
    const name = UTF8ToString(what);
    if (page && typeof page[name] === "function") page[name]();
});
// The canvas's size in CSS pixels (a layout read: every tick sees the size
// the page has now) and the pixel ratio, into out[0..2], in one call on the
// element found once.
EM_JS(void, dom_canvas_size, (double* out), {
    const canvas = Module.dominoesCanvas || (Module.dominoesCanvas = document.getElementById("canvas"));
    const box = canvas.getBoundingClientRect();
    HEAPF64[out >> 3] = box.width;
    HEAPF64[(out >> 3) + 1] = box.height;
    HEAPF64[(out >> 3) + 2] = window.devicePixelRatio || 1;
});
// Whether the world waits: the page hidden, or asking to be turned upright.
EM_JS(int, dom_page_paused, (), {
    const page = window.dominoesPage;
    return page && typeof page.paused === "function" && page.paused() ? 1 : 0;
});
// The clips a frame asked for start in a task of their own, after that
// frame, in the order asked: starting a source goes out to the browser's
// audio thread, a good part of a slow phone's physics step when a domino
// falls, while the clip sounds as soon either way (the frame's picture comes
// after it too).
EM_JS(void, dom_sound_play, (const char* clip, float volume), {
    const due = Module.dominoesSounds || (Module.dominoesSounds = []);
    due.push(UTF8ToString(clip), volume);  // (name, volume) pairs
    if (due.length > 2) return;
    setTimeout(() => {
        const page = window.dominoesPage;
        const now = due.splice(0);
        for (let i = 0; i + 1 < now.length; i += 2) {
            if (page && page.playSound) page.playSound(now[i], now[i + 1]);
        }
    }, 0);
});
EM_JS(void, dom_page_language, (const char* code), {
    const page = window.dominoesPage;
    if (page && page.setLanguage) page.setLanguage(UTF8ToString(code));
});
EM_JS(void, dom_sound_stop, (), {
    if (Module.dominoesSounds) Module.dominoesSounds.length = 0;  // asked for, not started yet
    const page = window.dominoesPage;
    if (page && page.stopSounds) page.stopSounds();
});
// clang-format on

namespace frontend {

namespace {

platform::Log& log() { return platform::Services::log(); }

constexpr const char* kCanvas = "#canvas";

// One-shot clips through the page's Web Audio (started by the first touch,
// as browsers require; before that a sound is dropped). The world's sound
// switched off stops the clips still playing and plays no more (nor those
// asked for in its frame and not started yet).
class BrowserSound : public engine::WorldObserver {
public:
    void onSoundSwitched(bool on) override {
        if (!on) dom_sound_stop();
    }
    void onSoundPlayed(const std::string& clip, engine::GameObject& source) override {
        if (!source.world().soundOn()) return;
        float volume = 1.0f;
        if (const auto* audio = source.getComponent<engine::AudioSource>()) volume = audio->volume;
        dom_sound_play(clip.c_str(), volume);
    }
};

class Page {
public:
    Page(FrameDriver& driver, const BrowserOptions& options)
        : m_driver(driver), m_options(options),
          m_ads(std::make_shared<AdOverlay>(platform::ads::AdNetworks::global().settings().displaySeconds)),
          m_router(driver.world(), *m_ads) {}

    bool open() {
        EmscriptenWebGLContextAttributes attributes;
        emscripten_webgl_init_context_attributes(&attributes);
        attributes.majorVersion = 2;
        attributes.minorVersion = 0;
        attributes.alpha = false;
        attributes.depth = true;
        attributes.stencil = true;
        attributes.antialias = true;
        m_context = emscripten_webgl_create_context(kCanvas, &attributes);
        if (m_context <= 0) {
            log().error("frontend: this browser gives the page no WebGL 2");
            dom_page_call("noWebGL");
            return false;
        }
        emscripten_webgl_make_context_current(m_context);
        measure();

        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        if (const platform::Status ready = m_painter.init(1024, m_options.fontPath, uiTexts(m_options.assetsDir));
            !ready) {
            log().error("frontend: cannot set up drawing: " + ready.error());
            return false;
        }
        log().ordinary(std::string("frontend: canvas ") + std::to_string(m_width) + "x" + std::to_string(m_height) +
                       ", " + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", " +
                       reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

        engine::World& world = m_driver.world();
        world.addObserver(&m_sound);
        if (m_options.presentAds) m_options.presentAds(m_ads);
        listen();
        m_last = emscripten_get_now();
        return true;
    }

    // One tick of the loop (an animation frame, or a timer tick while the
    // page is still): the world's fixed steps for the time that passed
    // (none while it may not step), then a picture if it changed. Not
    // drawing leaves the canvas as it is: the page shows the last picture
    // (the drawing buffer is only presented after it was drawn to).
    void tick() {
        measure();
        engine::World& world = m_driver.world();
        if (m_width > 0 && m_height > 0) world.screen() = {m_width, m_height};

        FrameRecord record;
        record.frame = ++m_frames;
        record.inputs = m_inputs;
        const bool timed = m_still;
        if (!step(record)) return;
        record.drawn = draw();
        record.paint = m_painter.timings();
        keep(record, timed);
        pace(record.drawn || record.inputs != m_inputsSeen);
        m_inputsSeen = record.inputs;
        // (Until the string tables are read the index is only the default.)
        if (VEMULocalization::m_stringData && m_language != VEMULocalization::m_currentLanguageIndex) {
            m_language = VEMULocalization::m_currentLanguageIndex;
            dom_page_language(m_language == VEMULocalization::STRING_CHINESE ? "zh" : "en");
        }
        if (record.drawn && !m_drawn) {
            m_drawn = true;
            dom_page_call("ready");
        }
    }

    // The one place that decides whether the world advances in this tick
    // of the loop. A tick in which it may not still draws what changed
    // (a resize); the time it stood still is not caught up afterwards.
    // While the page is hidden or asks to be turned upright no time passes
    // for the world (nor for its timers): it goes on where it was. The
    // first frame always steps, so that the first picture is a real frame.
    bool worldMayStep() const { return !m_drawn || !dom_page_paused(); }

    // Something from outside that may change the picture or the pause (a
    // pointer or key event, a resize, the page hidden or shown): back to
    // animation frames at once if the loop was resting on its timer, so
    // that the change draws in the next animation frame. A pointer or key
    // event first runs the world steps that were due before it but the
    // last (the timer ticks leave up to one tick's time unstepped), so that
    // it reaches the world at about the same point of its time as between
    // animation frames, and the next animation frame still has a step to
    // take it in and draw it.
    void wake(bool input) {
        m_activeAt = emscripten_get_now();
        if (!m_still) return;
        if (input) {
            FrameRecord record;
            record.frame = m_frames + 1;
            record.inputs = m_inputs;
            if (!step(record, 1)) return;
            if (record.steps > 0) {
                ++m_frames;
                keep(record, false);
            }
        }
        m_still = false;
        emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
        // Pausing and resuming drops the pending timer tick and asks for
        // the next animation frame now.
        emscripten_pause_main_loop();
        emscripten_resume_main_loop();
    }

    // The frames since the last call, as a JSON array (FrameStats.h), and
    // how many frames and pictures there were in all.
    // "timed": the frames among them that the still page's timer ran (the
    // others are animation frames, or steps run before an input).
    std::string frameStats() {
        std::string out = "{\"frames\":" + std::to_string(m_frames) + ",\"drawn\":" + std::to_string(m_drawnFrames) +
                          ",\"still\":" + (m_still ? "true" : "false") + ",\"records\":[";
        std::string timed;
        for (size_t i = 0; i < m_stats.size(); ++i) {
            out += (i ? "," : "") + m_stats[i].json();
            if (m_stats[i].timed) timed += (timed.empty() ? "" : ",") + std::to_string(m_stats[i].frame);
        }
        m_stats.clear();
        return out + "],\"timed\":[" + timed + "]}";
    }

    void back() { m_driver.world().input().pressBackKey(); }

    // What the page shows: the UI's texts, its buttons and the ads' close
    // buttons (CSS pixels from the top-left corner), for the page and for
    // tests and wrapping apps that drive it.
    std::string describe() const {
        nlohmann::json out = {{"width", m_cssWidth}, {"height", m_cssHeight}, {"ratio", m_ratio}};
        auto& buttons = out["buttons"] = nlohmann::json::array();
        const auto box = [this](float x0, float y0, float x1, float y1) {
            return nlohmann::json{{"x", x0 / m_ratio},
                                  {"y", m_cssHeight - y1 / m_ratio},
                                  {"w", (x1 - x0) / m_ratio},
                                  {"h", (y1 - y0) / m_ratio}};
        };
        auto& texts = out["texts"] = nlohmann::json::array();
        auto& unfit = out["textsWithoutGlyphs"] = nlohmann::json::array();
        for (const UIElement& e : layoutUI(m_driver.world(), m_width, m_height)) {
            if (e.text && !e.text->text.empty()) {
                texts.push_back(e.text->text);
                if (!m_painter.ui().hasGlyphsFor(e.text->text)) unfit.push_back(e.text->text);
            }
            if (!e.button) continue;
            nlohmann::json b = box(e.rect.x0, e.rect.y0, e.rect.x1, e.rect.y1);
            b["name"] = e.object->name();
            b["label"] = e.text ? e.text->text : e.button->label;
            b["interactable"] = e.button->interactable;
            buttons.push_back(std::move(b));
        }
        auto& ads = out["adCloseButtons"] = nlohmann::json::array();
        for (const auto& [lo, hi] : m_ads->closeButtons(m_width, m_height)) ads.push_back(box(lo.x, lo.y, hi.x, hi.y));
        return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

private:
    // The world's fixed steps for the time since the last call, into
    // `record`, but the last `leave` of them (left for the next call).
    // False when the game has ended (the loop is stopped).
    bool step(FrameRecord& record, int leave = 0) {
        engine::World& world = m_driver.world();
        const double now = emscripten_get_now();
        const double passed = std::min((now - m_last) / 1000.0, static_cast<double>(engine::Time::kMaxDeltaTime));
        m_last = now;
        if (!worldMayStep()) return true;
        m_pending += passed;
        // At least one step on the first call, so the first picture is a real frame.
        if (!m_drawn) m_pending = std::max(m_pending, static_cast<double>(m_options.frameSeconds));
        while (m_pending >= m_options.frameSeconds * (1 + leave)) {
            m_pending -= m_options.frameSeconds;
            const double start = emscripten_get_now();
            const bool more = m_driver.frame(m_options.frameSeconds);
            record.stepMs = emscripten_get_now() - start;
            record.worldMs += record.stepMs;
            record.physicsMs = world.lastPhysicsSeconds() * 1000.0;
            ++record.steps;
            if (!more) {
                emscripten_cancel_main_loop();
                dom_page_call("quit");
                return false;
            }
        }
        return true;
    }

    void keep(const FrameRecord& record, bool timed) {
        m_stats.push_back({record, timed});
        if (m_stats.size() > kKeptStats) m_stats.erase(m_stats.begin(), m_stats.begin() + kKeptStats / 2);
    }

    // The loop's pace, after a tick. A page that draws nothing and gets no
    // input for kStillSeconds leaves animation frames for a timer tick
    // every kStillTickMs: the world's steps go on (each tick catches up the
    // time that passed, well under engine::Time's clamp), but the browser
    // no longer makes a frame for the page 60 times a second. A tick that
    // draws (something in the world changed) goes back to animation frames
    // from the next one on; input does at once (wake()).
    void pace(bool active) {
        const double now = emscripten_get_now();
        if (active || !m_drawn) m_activeAt = now;
        if (m_still && active) {
            m_still = false;
            emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
        } else if (!m_still && now - m_activeAt >= kStillSeconds * 1000.0) {
            m_still = true;
            emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, kStillTickMs);
        }
    }

    void measure() {
        double size[3] = {0, 0, 1};
        dom_canvas_size(size);
        const double cssWidth = size[0], cssHeight = size[1];
        m_ratio = static_cast<float>(std::max(size[2], 0.5));
        m_cssWidth = static_cast<float>(cssWidth);
        m_cssHeight = static_cast<float>(cssHeight);
        m_ads->setPixelRatio(m_ratio);
        m_painter.setPixelRatio(m_ratio);
        const int width = static_cast<int>(cssWidth * m_ratio + 0.5);
        const int height = static_cast<int>(cssHeight * m_ratio + 0.5);
        if (width != m_width || height != m_height) {
            m_width = width;
            m_height = height;
            emscripten_set_canvas_element_size(kCanvas, width, height);
        }
    }

    // True when a picture was drawn.
    bool draw() {
        if (m_width <= 0 || m_height <= 0) return false;
        m_painter.prepare(m_driver.world(), {m_width, m_height, m_ratio, m_router.pointer().pressedButton()}, *m_ads);
        if (!m_painter.needsPaint()) return false;
        m_painter.paint(*m_ads);
        ++m_drawnFrames;
        return true;
    }

    engine::Vec2 toScreen(long cssX, long cssY) const {
        return {static_cast<float>(cssX) * m_ratio, (m_cssHeight - static_cast<float>(cssY)) * m_ratio};
    }

    void listen() {
        using Source = PointerInput::Source;
        const auto touch = [](int type, const EmscriptenTouchEvent* event, void* self) -> EM_BOOL {
            auto& page = *static_cast<Page*>(self);
            page.wake(true);
            page.measure();
            ++page.m_inputs;
            for (int i = 0; i < event->numTouches; ++i) {
                const EmscriptenTouchPoint& t = event->touches[i];
                if (!t.isChanged) continue;
                const engine::Vec2 at = page.toScreen(t.targetX, t.targetY);
                if (type == EMSCRIPTEN_EVENT_TOUCHSTART)
                    page.m_router.press(at, page.m_width, page.m_height, Source::Touch, t.identifier);
                else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE)
                    page.m_router.move(at, Source::Touch, t.identifier);
                else
                    page.m_router.release(at, page.m_width, page.m_height, Source::Touch, t.identifier);
            }
            return EM_TRUE;  // no scrolling, zooming or emulated mouse events
        };
        emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, touch);
        emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, touch);
        emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, touch);
        emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, touch);

        const auto mouse = [](int type, const EmscriptenMouseEvent* event, void* self) -> EM_BOOL {
            auto& page = *static_cast<Page*>(self);
            if (type != EMSCRIPTEN_EVENT_MOUSEMOVE && event->button != 0) return EM_FALSE;
            page.wake(true);
            page.measure();
            ++page.m_inputs;
            const engine::Vec2 at = page.toScreen(event->targetX, event->targetY);
            if (type == EMSCRIPTEN_EVENT_MOUSEDOWN)
                page.m_router.press(at, page.m_width, page.m_height, Source::Mouse, 0);
            else if (type == EMSCRIPTEN_EVENT_MOUSEUP)
                page.m_router.release(at, page.m_width, page.m_height, Source::Mouse, 0);
            else
                page.m_router.move(at, Source::Mouse, 0);
            return EM_TRUE;
        };
        emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, mouse);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, mouse);
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, mouse);

        emscripten_set_keydown_callback(
            EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE,
            [](int, const EmscriptenKeyboardEvent* event, void* self) -> EM_BOOL {
                if (event->repeat || std::string(event->key) != "Escape") return EM_FALSE;
                static_cast<Page*>(self)->wake(true);
                static_cast<Page*>(self)->back();
                return EM_TRUE;
            });
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE,
                                     [](int, const EmscriptenFocusEvent*, void* self) -> EM_BOOL {
                                         static_cast<Page*>(self)->wake(true);
                                         static_cast<Page*>(self)->m_router.cancel();
                                         return EM_FALSE;
                                     });
        // A new size or the page shown again draws at once; hidden, the
        // page gets no animation frames (and the world waits, paused()).
        emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE,
                                       [](int, const EmscriptenUiEvent*, void* self) -> EM_BOOL {
                                           static_cast<Page*>(self)->wake(false);
                                           return EM_FALSE;
                                       });
        emscripten_set_visibilitychange_callback(
            this, EM_FALSE, [](int, const EmscriptenVisibilityChangeEvent*, void* self) -> EM_BOOL {
                static_cast<Page*>(self)->wake(false);
                return EM_FALSE;
            });
    }

    FrameDriver& m_driver;
    BrowserOptions m_options;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE m_context = 0;
    FramePainter m_painter;
    BrowserSound m_sound;
    std::shared_ptr<AdOverlay> m_ads;
    PointerRouter m_router;
    int m_width = 0, m_height = 0;  // canvas pixels
    float m_cssWidth = 0, m_cssHeight = 0, m_ratio = 1;
    double m_last = 0, m_pending = 0;
    bool m_drawn = false;
    long m_frames = 0, m_drawnFrames = 0, m_inputs = 0;
    // Pacing: resting on the timer (pace()), since when nothing was drawn
    // or received, the input count the last tick saw.
    static constexpr double kStillSeconds = 0.5;
    static constexpr int kStillTickMs = 50;
    bool m_still = false;
    double m_activeAt = 0;
    long m_inputsSeen = 0;
    static constexpr size_t kKeptStats = 2400;  // about 40 s of frames between two readings
    // A tick's record, and whether the still page's timer ran it.
    struct TickRecord : FrameRecord {
        bool timed = false;
    };
    std::vector<TickRecord> m_stats;
    int m_language = 0;  // the game's language index the page was told of
};

Page* g_page = nullptr;  // lives as long as the page

}  // namespace

int runInBrowser(FrameDriver& driver, const BrowserOptions& options) {
    auto page = std::make_unique<Page>(driver, options);
    if (!page->open()) return 1;
    g_page = page.release();
    emscripten_set_main_loop_arg([](void* p) { static_cast<Page*>(p)->tick(); }, g_page, 0, 0);
    return 0;
}

}  // namespace frontend

// Called by the page.
extern "C" {

EMSCRIPTEN_KEEPALIVE void dominoes_back() {
    if (frontend::g_page) frontend::g_page->back();
}

EMSCRIPTEN_KEEPALIVE const char* dominoes_frame_stats() {
    static std::string text;
    text = frontend::g_page ? frontend::g_page->frameStats() : "{}";
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* dominoes_describe() {
    static std::string text;
    text = frontend::g_page ? frontend::g_page->describe() : "{}";
    return text.c_str();
}

}
