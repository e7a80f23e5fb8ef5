// The game in a browser: the page's query (?lang=zh, ?remote-config=URL) is
// the command line; the same Runner as the desktop window, in real time,
// drawn and fed by frontend/web/BrowserWindow.
#include <emscripten.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Runner.h"
#include "frontend/web/BrowserWindow.h"

// clang-format off
// The query's options as "--name value" pairs, one per line; only the names
// the page supports pass.
EM_JS(char*, dom_query_options, (), {
    const allowed = ["lang", "remote-config"];
    const params = new URLSearchParams(window.location.search);
    const newline = String.fromCharCode(10);
    let lines = "";
    for (const name of allowed) {
        const value = params.get(name);
        if (value !== null) lines += "--" + name + newline + value.split(newline).join(" ") + newline;
    }
    const size = lengthBytesUTF8(lines) + 1;
    const out = _malloc(size);
    stringToUTF8(lines, out, size);
    return out;
});
// clang-format on

namespace {

class PageDriver : public frontend::FrameDriver {
public:
    explicit PageDriver(Runner& runner) : m_runner(runner) {}
    engine::World& world() override { return m_runner.world(); }
    bool frame(float seconds) override {
        m_runner.frame(seconds);
        return !m_runner.quitRequested();
    }

private:
    Runner& m_runner;
};

std::vector<std::string> queryArguments() {
    char* raw = dom_query_options();
    const std::string text = raw ? raw : "";
    std::free(raw);
    std::vector<std::string> args = {"dominoes"};
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        args.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return args;
}

}  // namespace

int main() {
    const std::vector<std::string> args = queryArguments();
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    AppOptions options;
    if (const platform::Status parsed = parseOptions(static_cast<int>(argv.size()), argv.data(), options); !parsed) {
        std::cerr << "dominoes: " << parsed.error() << "\n";
        options = AppOptions();
    }
    options.assetsDir = "/assets";
    options.dataDir = "/data";

    // Both live as long as the page.
    static Runner runner(runnerSettingsFor(options, false));
    if (const int status = startRun(runner, options)) return status;
    static PageDriver driver(runner);
    frontend::BrowserOptions browser;
    browser.assetsDir = options.assetsDir;
    browser.fontPath = "/fonts/ui.ttf";
    browser.presentAds = [](std::shared_ptr<platform::ads::AdPresenter> overlay) {
        runner.presentAds(std::move(overlay));
    };
    return frontend::runInBrowser(driver, browser);
}
