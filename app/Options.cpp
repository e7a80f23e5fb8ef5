#include "app/Options.h"

#include <charconv>
#include <vector>

#include "app/RemoteConfigOption.h"

namespace {
bool parseLong(const std::string& text, long& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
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
        {"--assets", "DIR", "assets folder (scenes/, streaming/, resources/, sounds/)"},
        {"--lang", "en|zh", "language of the texts instead of the locale's"},
        {"--verbose", "", "every log line on the terminal (default: the game's own lines, warnings\n"
                          "and errors; the whole log is always in DATA/dominoes.log)"},
        {"--events-out", "FILE",
         "write every event (log lines, scenes, panels, clicks, sounds,\n"
         "outcomes, preferences, native calls, ads) as one JSON object per line"},
        {"--autoplay", "N", "play N levels from the stored level with the stored solutions"},
        {"--screenshot", "FILE", "window: write the picture as PNG after --frames frames (or when\nthe run ends), then exit"},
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
        if (head.size() < kHelpColumn) head.resize(kHelpColumn, ' ');
        out += head;
        for (const char* c = option.help; *c; ++c) {
            out += *c;
            if (*c == '\n') out += std::string(kHelpColumn, ' ');
        }
        out += '\n';
    }
    return out;
}

std::string versionText() { return "dominoes " DOM_APP_VERSION "\n"; }

bool parseOptions(int argc, const char* const* argv, AppOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--frames") {
            long n = 0;
            if (!value(text)) return false;
            if (!parseLong(text, n) || n < 0) {
                error = "--frames needs a number of frames, not '" + text + "'";
                return false;
            }
            options.frames = n;
        } else if (arg == "--data-dir") {
            if (!value(options.dataDir)) return false;
        } else if (arg == "--assets") {
            if (!value(options.assetsDir)) return false;
        } else if (arg == "--lang") {
            if (!value(options.language)) return false;
            if (options.language != "en" && options.language != "zh") {
                error = "--lang takes en or zh, not '" + options.language + "'";
                return false;
            }
        } else if (arg == "--events-out") {
            if (!value(options.eventsOut)) return false;
        } else if (arg == "--autoplay") {
            long n = 0;
            if (!value(text)) return false;
            if (!parseLong(text, n) || n < 1 || n > 100000) {
                error = "--autoplay needs a number of levels, not '" + text + "'";
                return false;
            }
            options.autoplay = static_cast<int>(n);
        } else if (arg == "--script") {
            if (!value(options.scriptFile)) return false;
        } else if (arg == "--screenshot") {
            if (!value(options.screenshotFile)) return false;
        } else if (arg == "--remote-config") {
            if (!value(options.remoteConfig)) return false;
            error = RemoteConfigOption::check(options.remoteConfig);
            if (!error.empty()) return false;
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    if (options.headless && !options.screenshotFile.empty()) {
        error = "--screenshot needs the window (drop --headless)";
        return false;
    }
    if (options.autoplay > 0 && !options.scriptFile.empty()) {
        error = "--autoplay and --script cannot be combined";
        return false;
    }
    return true;
}
