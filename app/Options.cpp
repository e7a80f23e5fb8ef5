/*
 * Turns the command line into an AppOptions and produces the text that describes it. parseOptions
 * walks the arguments once; two lambdas fetch an option's value and check numbers, so both
 * spellings of a value share one path. The first problem ends the walk with one line of text, and
 * combinations of options are checked only after the walk. usageText lays out optionTable, which
 * parseOptions does not read, so a new option needs both a row there and a branch in the parser.
 */
#include "app/Options.h"

#include <charconv>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "app/RemoteConfigOption.h"

namespace {
// True when the whole text is one decimal number that fits a long. std::from_chars stops at the
// first character it cannot use, so the end pointer is compared too: "12ab" stops after 12 and is
// refused. Leading spaces, a plus sign, empty text and overflow fail as well. Use `out` only after
// true, since a refused "12ab" may have set it.
bool parseLong(const std::string& text, long& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// "WxH" with both sides in a range any real window fits.
bool parseWindowSize(const std::string& text, int& width, int& height) {
    // Splits at the first 'x': "540x960" gives 540 and 960, while "540x960x2" leaves "960x2" as
    // the second part, which parseLong refuses. An empty side fails the same way.
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    long w = 0, h = 0;
    if (!parseLong(text.substr(0, x), w) || !parseLong(text.substr(x + 1), h)) return false;
    // Checked before the casts, so both values fit an int; `width` and `height` change only when
    // both sides are good.
    if (w < 160 || h < 160 || w > 16384 || h > 16384) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}
}  // namespace

// The command line's one description: --help prints it and the README's
// option list is a copy of --help (a test compares them). One row an option,
// in the order --help shows them; `value` names its argument ("" for none);
// each "\n" in `help` starts an indented continuation line.
const std::vector<OptionHelp>& optionTable() {
    static const std::vector<OptionHelp> table = {
        {"--help", "", "show this text"},
        {"--version", "", "print the program's name and version"},
        {"--headless", "", "no window, no sound device; fixed 1/60 s frames on a virtual clock"},
        {"--frames", "N", "stop after N frames (plain headless runs: 600)"},
        {"--data-dir", "DIR", "persistent data folder (preferences, logs); default: XDG data home"},
        {"--wait-for-data", "S",
         "when another dominoes uses the data folder, wait up to S seconds\n"
         "(1 to 3600) for it to end instead of stopping at once"},
        {"--assets", "DIR", "assets folder (scenes/, streaming/, resources/, sounds/)"},
        {"--lang", "en|zh", "language of the texts instead of the locale's"},
        {"--verbose", "", "every log line on the terminal (default: warnings and errors; the\n"
                          "whole log is always in DATA/dominoes.log)"},
        {"--events-out", "FILE",
         "write every event (log lines, scenes, panels, clicks, sounds,\n"
         "outcomes, preferences, native calls, ads) as one JSON object per line"},
        {"--autoplay", "N", "play N levels from the stored level with the stored solutions"},
        {"--autoplay-miss", "L", "with --autoplay: the first try at level L misses (lost, then retried)"},
        {"--screenshot", "FILE", "window: write the picture as PNG after --frames frames (or when\nthe run ends), then exit"},
        {"--window", "WxH", "window size in points, for the window and --screenshot (default 1280x720)"},
        {"--portrait", "", "a phone-shaped window held upright: --window 540x960"},
        {"--frame-stats", "FILE", "window: write what each frame cost (world, physics, drawing) and\n"
                                  "whether it drew, as one JSON object per line"},
        {"--script", "FILE",
         "run a scenario: one JSON object per line\n"
         "{\"wait\": frames} {\"click\": \"ButtonName\"} {\"key\": \"back\"}\n"
         "{\"pointer\": \"down\"|\"move\"|\"up\", \"x\": vx, \"y\": vy} (viewport, y up)"},
        {"--remote-config", "URL",
         "after start-up, refresh the configuration once from the server at URL\n"
         "(https; plain http only to 127.0.0.1, ::1 or localhost)"},
    };
    return table;
}

std::string usageText() {
    constexpr size_t kHelpColumn = 23;  // "  --remote-config URL  " is the widest
    std::string out = "usage: dominoes [options]\n";
    for (const OptionHelp& option : optionTable()) {
        std::string head = std::string("  ") + option.name;
        if (*option.value) head += std::string(" ") + option.value;
        head += "  ";
        // Pads only, because resize would cut a longer head. "  --help  " has 10 characters and
        // gets 13 more spaces; the widest head has exactly 23. A longer option needs a larger
        // kHelpColumn, or its help starts to the right of the others.
        if (head.size() < kHelpColumn) head.resize(kHelpColumn, ' ');
        out += head;
        for (const char* c = option.help; *c; ++c) {
            out += *c;
            if (*c == '\n') out += std::string(kHelpColumn, ' ');
        }
        out += '\n';
    }
    return out + "Options with a value also take it after '=': --frames=30.\n";
}

std::string versionText() { return "dominoes " DOM_APP_VERSION "\n"; }

// On failure `options` keeps what earlier arguments set, so use it only after success. A repeated
// option overwrites its earlier value. --help and --version are only recorded: a bad argument
// after them still fails.
platform::Status parseOptions(int argc, const char* const* argv, AppOptions& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // "--option=value": the value is the text after the first "=".
        std::optional<std::string> inlineValue;
        // Only arguments beginning with "--" are split, so "-h=x" stays whole and is unknown.
        // `arg` is cut to the bare name, which the comparisons and messages below rely on.
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        // Gives the text after '=' if there was one, even when empty; otherwise takes the next
        // argument and moves `i` past it, so the loop does not read it again as an option.
        auto value = [&](std::string& out) -> platform::Status {
            if (inlineValue) {
                out = *inlineValue;
                inlineValue.reset();
                return {};
            }
            if (i + 1 >= argc) return platform::fail(arg + " needs a value");
            out = argv[++i];
            return {};
        };
        // A whole number from `low` to `high`; else "<option> needs <what>, not '<text>'".
        auto number = [&](auto& out, long low, long high, const char* what) -> platform::Status {
            std::string text;
            if (platform::Status read = value(text); !read) return read;
            long n = 0;
            // For --wait-for-data 0 the message reads "--wait-for-data needs a number of seconds
            // from 1 to 3600, not '0'". The range also guards the cast below, so `high` must fit
            // the type of `out`.
            if (!parseLong(text, n) || n < low || n > high)
                return platform::fail(arg + " needs " + what + ", not '" + text + "'");
            out = static_cast<std::remove_reference_t<decltype(out)>>(n);
            return {};
        };
        // Flags do not call value(), so without this check "--verbose=no" would switch verbose on.
        // A new flag has to be added to this list too.
        if (inlineValue && (arg == "--help" || arg == "--version" || arg == "--verbose" || arg == "--headless" ||
                            arg == "--portrait"))
            return platform::fail(arg + " takes no value");
        platform::Status read;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--frames") {
            read = number(options.frames, 0, std::numeric_limits<long>::max(), "a number of frames");
        } else if (arg == "--data-dir") {
            read = value(options.dataDir);
            // An empty dataDir stands for the default folder, so "--data-dir=" would otherwise
            // select that one silently.
            if (read && options.dataDir.empty()) read = platform::fail("--data-dir needs a folder, not ''");
        } else if (arg == "--wait-for-data") {
            read = number(options.waitForDataSeconds, 1, 3600, "a number of seconds from 1 to 3600");
        } else if (arg == "--assets") {
            read = value(options.assetsDir);
        } else if (arg == "--lang") {
            read = value(options.language);
            if (read && options.language != "en" && options.language != "zh")
                read = platform::fail("--lang takes en or zh, not '" + options.language + "'");
        } else if (arg == "--events-out") {
            read = value(options.eventsOut);
        } else if (arg == "--autoplay") {
            read = number(options.autoplay, 1, 100000, "a number of levels");
        } else if (arg == "--autoplay-miss") {
            read = number(options.autoplayMiss, 1, 100000, "a level number");
        } else if (arg == "--script") {
            read = value(options.scriptFile);
        } else if (arg == "--screenshot") {
            read = value(options.screenshotFile);
        } else if (arg == "--frame-stats") {
            read = value(options.frameStatsFile);
        } else if (arg == "--window") {
            std::string text;
            read = value(text);
            if (read && !parseWindowSize(text, options.windowWidth, options.windowHeight))
                read = platform::fail("--window needs WIDTHxHEIGHT in points (160 to 16384 each), such as 540x960, not '" +
                                      text + "'");
        } else if (arg == "--portrait") {
            // Sets the same two fields as --window, so the later of the two on the command line
            // wins.
            options.windowWidth = AppOptions::kPortraitWidth;
            options.windowHeight = AppOptions::kPortraitHeight;
        } else if (arg == "--remote-config") {
            read = value(options.remoteConfig);
            if (read) {
                if (std::string problem = RemoteConfigOption::check(options.remoteConfig); !problem.empty())
                    read = platform::fail(std::move(problem));
            }
        } else {
            read = platform::fail("unknown option '" + arg + "'");
        }
        if (!read) return read;
    }
    // The checks from here on follow the loop so that the order of the arguments does not matter:
    // --headless may stand before or after --screenshot.
    if (options.headless && !options.screenshotFile.empty())
        return platform::fail("--screenshot needs the window (drop --headless)");
    if (options.headless && !options.frameStatsFile.empty())
        return platform::fail("--frame-stats needs the window (drop --headless)");
    // Both numbers are at least 1 when given, so 0 means the option was absent.
    if (options.autoplayMiss > 0 && options.autoplay == 0)
        return platform::fail("--autoplay-miss goes with --autoplay");
    if (options.autoplay > 0 && !options.scriptFile.empty())
        return platform::fail("--autoplay and --script cannot be combined");
    return {};
}
