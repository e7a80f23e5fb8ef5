/*
 * Opens an SDL window with an OpenGL context and runs the game loop in it until the driver, the
 * user or a frame limit ends it. Session owns the window and context, InputRouter turns SDL events
 * into world input, and small scope objects lend the window's haptics and sound to the game and
 * take them back on return. Each pass measures the drawable, drains the events, steps the driver,
 * then prepares, paints and swaps if needed. Locals in runWindowed() are destroyed in reverse, so
 * whatever uses the context or the services must be declared after what it depends on.
 */
#include "frontend/Window.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/Time.h"
#include "frontend/AdOverlay.h"
#include "frontend/FramePainter.h"
#include "frontend/FrameStats.h"
#include "frontend/GlApi.h"
#include "frontend/PointerRouter.h"
#include "frontend/Screenshot.h"
#include "frontend/SoundPlayer.h"
#include "platform/Services.h"

namespace frontend {

namespace {

platform::Log& log() { return platform::Services::log(); }

// Keeps the two units apart: SDL reports mouse positions in window points, while the world, the
// painter and the screenshot take drawable pixels.
struct Drawable {
    int width = 0, height = 0;           // pixels
    float pixelsPerPoint = 1.0f;         // drawable pixels per window point
    int windowWidth = 0, windowHeight = 0;
};

Drawable measure(SDL_Window* window) {
    Drawable d;
    SDL_GL_GetDrawableSize(window, &d.width, &d.height);
    SDL_GetWindowSize(window, &d.windowWidth, &d.windowHeight);
    // The ratio comes from the widths alone and serves both axes: 2560 pixels across a 1280 point
    // window give 2.0. A window of zero width gets 1.0 instead of a division by zero.
    d.pixelsPerPoint = d.windowWidth > 0 ? static_cast<float>(d.width) / static_cast<float>(d.windowWidth) : 1.0f;
    return d;
}

// Owns SDL's video subsystem, the window, its GL context and ImGui.
class Session {
public:
    // Undoes open() in reverse order, and only the parts that were reached, so it also cleans up
    // after an open() that returned false halfway. The ImGui backend must go before the ImGui
    // context it is stored in, and the GL context before its window.
    ~Session() {
        if (m_imguiSdl) ImGui_ImplSDL2_Shutdown();
        if (m_imgui) ImGui::DestroyContext();
        if (m_context) SDL_GL_DeleteContext(m_context);
        if (m_window) SDL_DestroyWindow(m_window);
        if (m_video) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // Call once per Session. On false the caller just drops the object: the members record how far
    // it got and the destructor releases that much.
    bool open(const WindowOptions& options) {
        // Makes Android deliver the back button as a key event, which isBackKey() picks up as
        // SDL_SCANCODE_AC_BACK, instead of leaving the activity.
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
        // By default SDL asks an X11 compositor to step aside for its windows; "0" leaves
        // compositing on. It is read when a window is created, so it has to be set before that.
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            log().error(std::string("frontend: cannot start SDL video: ") + SDL_GetError());
            return false;
        }
        m_video = true;
        // Multisampling where the display offers it, else plain. A software
        // rasterizer (Mesa's llvmpipe on a machine without a GPU) spends twice
        // the time on 4x multisampling: there the window is made plain.
        for (int samples : {4, 0}) {
            // GL attributes apply to windows and contexts created afterwards, and the sample count
            // is part of the window's pixel format. That is why each pass sets them first and
            // makes a new window, not just a new context.
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
            m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
            if (m_window) m_context = SDL_GL_CreateContext(m_window);
            if (m_context) {
                // glGetString() needs a current context, so the renderer's name can only be
                // checked after this.
                SDL_GL_MakeCurrent(m_window, m_context);
                m_software = isSoftware(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
                // On a GPU the first pass ends here with 4 samples. On llvmpipe the first pass
                // falls through, its context and window are dropped, and the second pass with 0
                // samples is accepted whatever the renderer is.
                if (samples == 0 || !m_software) break;
                SDL_GL_DeleteContext(m_context);
                // Cleared so that, if the second pass cannot make a window, the check after the
                // loop and the destructor do not see a deleted context.
                m_context = nullptr;
            }
            if (m_window) SDL_DestroyWindow(m_window);
            m_window = nullptr;
        }
        if (!m_context) {
            log().error(std::string("frontend: cannot open an OpenGL 3.3 window: ") + SDL_GetError());
            return false;
        }
        SDL_GL_MakeCurrent(m_window, m_context);
        // An interval of -1 asks for adaptive vsync, which swaps at once when a frame comes late.
        // Where it is refused the call returns non-zero and plain vsync is asked for.
        if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
        if (!options.vsync) SDL_GL_SetSwapInterval(0);
        // Reads back what is in force rather than what was asked, because the loop sleeps to pace
        // itself when no swap waits. Adaptive vsync (-1) counts as vsync here.
        m_vsync = SDL_GL_GetSwapInterval() != 0;

        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        m_imgui = true;
        ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini next to the program
        m_imguiSdl = ImGui_ImplSDL2_InitForOpenGL(m_window, m_context);
        if (!m_imguiSdl) {
            log().error("frontend: cannot start the ImGui backend");
            return false;
        }
        const Drawable d = measure(m_window);
        int samples = 0;
        // Asks for the count the context really has, which may differ from the one requested.
        SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
        log().ordinary("frontend: window " + std::to_string(d.width) + "x" + std::to_string(d.height) + ", " +
                       reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", " +
                       reinterpret_cast<const char*>(glGetString(GL_RENDERER)) +
                       (samples > 0 ? ", " + std::to_string(samples) + "x multisampling" : std::string()) +
                       (m_vsync ? ", vsync" : ", no vsync"));
        return true;
    }

    SDL_Window* window() const { return m_window; }
    bool vsync() const { return m_vsync; }
    bool software() const { return m_software; }

    // Matches parts of the renderer string, with case: "llvmpipe (LLVM ...)" is software. A null
    // string counts as hardware.
    static bool isSoftware(const char* renderer) {
        const std::string r = renderer ? renderer : "";
        return r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
               r.find("Software") != std::string::npos;
    }

private:
    bool m_video = false;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    bool m_imgui = false, m_imguiSdl = false;
    bool m_vsync = false;
    bool m_software = false;
};

// The desktop's vibration: the first haptic device SDL finds that can
// rumble (a game pad, a phone's motor on Android), for the window's life;
// without one the game's pulses are felt nowhere. SDL's rumble is one pulse,
// so a pattern is played step by step from the window's loop (tick()).
class SdlHaptics : public platform::Haptics {
public:
    // A failure here is not an error for the window: m_device stays null, and vibrate() and tick()
    // then do nothing.
    SdlHaptics() {
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
            log().ordinary(std::string("frontend: no haptic devices (") + SDL_GetError() + ")");
            return;
        }
        m_initialised = true;
        for (int i = 0; i < SDL_NumHaptics() && !m_device; ++i) {
            SDL_Haptic* device = SDL_HapticOpen(i);
            // A device is kept only if it opens, supports rumble and initialises it; otherwise it
            // is closed and the next one is tried. The loop condition stops at the first one kept.
            if (device && SDL_HapticRumbleSupported(device) == SDL_TRUE && SDL_HapticRumbleInit(device) == 0) {
                m_device = device;
                log().ordinary(std::string("frontend: vibration through ") + (SDL_HapticName(i) ? SDL_HapticName(i) : "a haptic device"));
            } else if (device) {
                SDL_HapticClose(device);
            }
        }
    }
    ~SdlHaptics() override {
        if (m_device) SDL_HapticClose(m_device);
        if (m_initialised) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    }
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    bool canVibrate() const override { return m_device != nullptr; }
    // Step lengths in milliseconds, with even indexes rumbling and odd ones pausing: {200, 100,
    // 300} is a pulse, a gap and a longer pulse. A new pattern replaces one still playing, and an
    // empty list of steps stops the rumble.
    void vibrate(const std::vector<int>& patternMs) override {
        if (!m_device) return;
        m_steps = platform::boundedPattern(patternMs);
        m_step = 0;
        m_stepStart = SDL_GetTicks();
        play();
    }
    void tick() {
        if (!m_device || m_step >= m_steps.size()) return;
        const Uint32 now = SDL_GetTicks();
        // Several steps may have ended since the last frame. With steps 100, 50, 200 and 160 ms
        // gone, the first two are passed and the third begins with 10 ms already counted. The
        // unsigned difference stays right when SDL's tick counter wraps.
        while (m_step < m_steps.size() && now - m_stepStart >= static_cast<Uint32>(m_steps[m_step])) {
            // Advances by the step's length, not to the current time, so late frames do not
            // stretch the pattern as a whole.
            m_stepStart += static_cast<Uint32>(m_steps[m_step]);
            ++m_step;
            play();
        }
    }

private:
    // Starts or stops the motor for the current step. Being past the end counts as a pause, so the
    // last pulse is stopped explicitly too.
    void play() {
        if (m_step >= m_steps.size() || m_step % 2 == 1) SDL_HapticRumbleStop(m_device);
        else SDL_HapticRumblePlay(m_device, 0.6f, static_cast<Uint32>(m_steps[m_step]));
    }

    bool m_initialised = false;
    SDL_Haptic* m_device = nullptr;
    std::vector<int> m_steps;
    size_t m_step = 0;
    Uint32 m_stepStart = 0;
};

// Puts the window's haptics in the services for the window's life.
class HapticsInstalled {
public:
    // Takes the previous haptics out of the services before its own go in, so they can be put back
    // unchanged.
    HapticsInstalled() : m_previous(std::move(platform::Services::current().haptics)) {
        auto own = std::make_unique<SdlHaptics>();
        // The services own the object through its base type; this pointer is kept because tick()
        // exists only on SdlHaptics. It is valid as long as nobody else replaces the services'
        // haptics.
        m_haptics = own.get();
        platform::Services::current().haptics = std::move(own);
    }
    // The assignment also destroys the SdlHaptics installed above, which closes its device.
    ~HapticsInstalled() { platform::Services::current().haptics = std::move(m_previous); }
    HapticsInstalled(const HapticsInstalled&) = delete;
    HapticsInstalled& operator=(const HapticsInstalled&) = delete;
    SdlHaptics& haptics() { return *m_haptics; }

private:
    std::unique_ptr<platform::Haptics> m_previous;
    SdlHaptics* m_haptics = nullptr;
};

// Key repeats are ignored, so holding the key counts as one press.
bool isBackKey(const SDL_KeyboardEvent& key) {
    return key.repeat == 0 &&
           (key.keysym.scancode == SDL_SCANCODE_ESCAPE || key.keysym.scancode == SDL_SCANCODE_AC_BACK);
}

// SDL events -> the world's input, through the shared PointerRouter.
class InputRouter {
public:
    InputRouter(engine::World& world, AdOverlay& ads) : m_world(world), m_router(world, ads) {}

    // False when the window is to close.
    bool feed(const SDL_Event& event, const Drawable& d, bool user) {
        // Closing, focus loss and exposure are handled before the user check, so they work while a
        // script drives the input as well.
        switch (event.type) {
            case SDL_QUIT: return false;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) m_router.cancel();
                // The window system may have lost the picture: paint it again.
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
                    event.window.event == SDL_WINDOWEVENT_RESTORED)
                    m_exposed = true;
                return true;
            default: break;
        }
        // From here on come only the pointer and keys, which are dropped while the driver does not
        // accept user input.
        if (!user) return true;
        using Source = PointerInput::Source;
        switch (event.type) {
            case SDL_KEYDOWN:
                if (isBackKey(event.key)) m_world.input().pressBackKey();
                break;
            // Touches also arrive as synthesized mouse events (which ==
            // SDL_TOUCH_MOUSEID); the finger events are the ones used.
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
                    m_router.press(fromWindow(d, event.button.x, event.button.y), d.width, d.height, Source::Mouse, 0);
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
                    m_router.release(fromWindow(d, event.button.x, event.button.y), d.width, d.height, Source::Mouse, 0);
                break;
            case SDL_MOUSEMOTION:
                if (event.motion.which != SDL_TOUCH_MOUSEID)
                    m_router.move(fromWindow(d, event.motion.x, event.motion.y), Source::Mouse, 0);
                break;
            // Each finger is told apart by its fingerId; the mouse uses the fixed id 0 with its
            // own source.
            case SDL_FINGERDOWN:
                m_router.press(fromTouch(d, event.tfinger.x, event.tfinger.y), d.width, d.height, Source::Touch,
                               event.tfinger.fingerId);
                break;
            case SDL_FINGERMOTION:
                m_router.move(fromTouch(d, event.tfinger.x, event.tfinger.y), Source::Touch, event.tfinger.fingerId);
                break;
            case SDL_FINGERUP:
                m_router.release(fromTouch(d, event.tfinger.x, event.tfinger.y), d.width, d.height, Source::Touch,
                                 event.tfinger.fingerId);
                break;
            default: break;
        }
        return true;
    }

    const PointerInput& pointer() const { return m_router.pointer(); }
    // True once after the window was exposed, shown or restored.
    bool takeExposed() { return std::exchange(m_exposed, false); }

private:
    // SDL counts y downwards from the top, the world upwards from the bottom. In a window 720
    // points high at ratio 2, the point (10, 100) becomes (20, 1240).
    static engine::Vec2 fromWindow(const Drawable& d, int x, int y) {
        return {static_cast<float>(x) * d.pixelsPerPoint, static_cast<float>(d.windowHeight - y) * d.pixelsPerPoint};
    }
    // SDL gives finger positions as fractions of the window, so they scale by the pixel size
    // directly: (0.25, 0.25) on 2560x1440 becomes (640, 1080).
    static engine::Vec2 fromTouch(const Drawable& d, float x, float y) {
        return {x * static_cast<float>(d.width), (1.0f - y) * static_cast<float>(d.height)};
    }

    engine::World& m_world;
    PointerRouter m_router;
    bool m_exposed = false;
};

double secondsSince(uint64_t start) {
    return static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

int runWindowed(FrameDriver& driver, const WindowOptions& options) {
    Session session;
    if (!session.open(options)) return 1;
    engine::World& world = driver.world();

    FramePainter painter;
    // A smaller shadow map keeps a software rasterizer near 60 frames per second.
    if (const platform::Status ready =
            painter.init(session.software() ? 1024 : 2048, options.fontPath, uiTexts(options.assetsDir));
        !ready) {
        log().error("frontend: cannot set up drawing: " + ready.error());
        return 1;
    }
    // Closes the statistics file on every return path; the deleter is not called while the pointer
    // is null.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stats(nullptr, std::fclose);
    if (!options.frameStatsPath.empty()) {
        stats.reset(std::fopen(options.frameStatsPath.c_str(), "w"));
        if (!stats) {
            log().error("frontend: cannot write the frame statistics to " + options.frameStatsPath);
            return 1;
        }
    }

    // Installed only once drawing is set up, so the early returns above leave the services
    // untouched.
    HapticsInstalled haptics;
    SoundPlayer sound(options.assetsDir + "/sounds");
    if (options.sound)
        sound.open();
    else
        log().ordinary("frontend: sound off, the game runs silent");
    // Observes the world even when the sound was not opened; only open() depends on the option.
    world.addObserver(&sound);
    // Declared after the player, so it is destroyed first and the world never holds a pointer to a
    // dead observer, whichever way the function is left.
    struct Detach {
        engine::World& world;
        SoundPlayer& sound;
        ~Detach() { world.removeObserver(&sound); }
    } detach{world, sound};

    platform::ads::AdNetworks& networks = platform::ads::AdNetworks::global();
    // Shared ownership, because presentAds receives it as a shared_ptr and can hold on to it.
    const auto ads = std::make_shared<AdOverlay>(networks.settings().displaySeconds);
    if (options.ads == WindowOptions::AdDisplay::Mirror)
        ads->mirror(networks);
    else if (options.ads == WindowOptions::AdDisplay::Present && options.presentAds)
        options.presentAds(ads);
    InputRouter input(world, *ads);
    const uint64_t ticksPerSecond = SDL_GetPerformanceFrequency();
    uint64_t last = SDL_GetPerformanceCounter();
    // Without vsync (a virtual display, a driver that refuses it) frames are
    // paced by sleeping, except when only the picture at the end matters.
    // Frames that draw nothing are always paced (no swap waits for them).
    const bool pace = !session.vsync() && options.screenshotPath.empty();
    // All three are running totals. The input count takes in every SDL event, window events
    // included, not just presses.
    long frame = 0, drawn = 0, inputs = 0;
    bool running = true;
    bool pictureWritten = false;
    int status = 0;
    while (running) {
        // Measured before the events, since their positions are converted with it, and again after
        // them, because a resize may have been among them.
        Drawable d = measure(session.window());
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            ++inputs;
            ImGui_ImplSDL2_ProcessEvent(&event);
            if (!input.feed(event, d, driver.acceptsUserInput())) running = false;
        }
        // A closed window ends the run without another world frame, so a screenshot asked for is
        // not written; the check after the loop reports that.
        if (!running) break;
        d = measure(session.window());
        // A minimized window has no drawable: the game keeps the last size
        // (its viewport conversions divide by it).
        const bool hidden = d.width <= 0 || d.height <= 0 ||
                            (SDL_GetWindowFlags(session.window()) & SDL_WINDOW_MINIMIZED) != 0;
        if (!hidden) world.screen() = {d.width, d.height};

        // Serves as the end of the previous frame's time and as the start for this frame's pacing
        // below.
        const uint64_t now = SDL_GetPerformanceCounter();
        float seconds = static_cast<float>(static_cast<double>(now - last) / static_cast<double>(ticksPerSecond));
        last = now;
        if (options.fixedFrameSeconds > 0) seconds = options.fixedFrameSeconds;
        // Applied after the fixed value is chosen, so the ceiling holds for both. Time above it is
        // dropped, not caught up later, because the previous timestamp has already moved on.
        seconds = std::min(seconds, engine::Time::kMaxDeltaTime);
        FrameRecord record;
        record.frame = ++frame;
        record.inputs = inputs;
        record.steps = 1;
        // Does not leave the loop yet: the pass goes on as the last frame, so the final state is
        // still drawn and the screenshot written.
        if (!driver.frame(seconds)) running = false;
        record.worldMs = record.stepMs = secondsSince(now) * 1000.0;
        record.physicsMs = world.lastPhysicsSeconds() * 1000.0;
        // Follows the driver's frame so that a pattern moves on once per pass, which makes the
        // frame time its finest resolution.
        haptics.haptics().tick();

        // Drawn only when the picture changed, or was lost, or is to be
        // written. A frame that draws nothing presents nothing: the last
        // picture stays in the window (swapping would show a stale buffer).
        const bool lastFrame = !running || (options.frames > 0 && frame >= options.frames);
        const bool picture = lastFrame && !options.screenshotPath.empty();
        // Has to come before needsPaint() is asked, or a window uncovered on a still screen would
        // keep its damaged picture until something changed.
        if (input.takeExposed()) painter.invalidate();
        painter.prepare(world, {d.width, d.height, d.pixelsPerPoint, input.pointer().pressedButton()}, *ads);
        // The last frame with a screenshot is painted even if nothing changed, so that there is a
        // fresh picture to read.
        record.drawn = !hidden && (painter.needsPaint() || picture);
        if (record.drawn) {
            painter.paint(*ads, ImGui_ImplSDL2_NewFrame);
            ++drawn;
        }
        record.paint = painter.timings();
        if (picture) {
            // Marks the attempt, not its success: a failed write logs its own error and sets the
            // status, and must not also be reported as a closed window.
            pictureWritten = true;
            if (const platform::Status written = writeScreenshot(options.screenshotPath, d.width, d.height)) {
                log().ordinary("frontend: screenshot " + options.screenshotPath + " after " + std::to_string(frame) +
                               " frames");
            } else {
                log().error("frontend: screenshot failed: " + written.error());
                status = 1;
            }
        }
        // Comes after the screenshot, because the back buffer's contents are undefined once
        // swapped.
        if (record.drawn) SDL_GL_SwapWindow(session.window());
        if (stats) std::fprintf(stats.get(), "%s\n", record.json().c_str());
        if (lastFrame) break;
        // Sleeps when no swap sets the pace: without vsync, while hidden, or when nothing was
        // drawn. With a screenshot path set, only hidden frames sleep, so the run reaches its last
        // picture sooner.
        if (pace || hidden || (!record.drawn && options.screenshotPath.empty())) {
            const double spent = secondsSince(now);
            // A frame that took 4 ms leaves 12.67 ms of the 16.67, cut to a 12 ms sleep. The test
            // keeps a slow frame's negative remainder out of the unsigned cast.
            if (spent < 1.0 / 60.0) SDL_Delay(static_cast<Uint32>((1.0 / 60.0 - spent) * 1000.0));
        }
    }
    log().ordinary("frontend: " + std::to_string(frame) + " frames, " + std::to_string(drawn) + " drawn");
    if (!options.screenshotPath.empty() && !pictureWritten) {
        log().error("frontend: the window was closed before the screenshot");
        status = 1;
    }
    return status;
}

}  // namespace frontend
