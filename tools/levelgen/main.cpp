// levelgen: generates the level scenes from a seeded description, solves
// each by playing it headless, and writes the scenes, build.json and
// manifest.json; checks the stored windows of the written levels. Levels
// are played in parallel worker processes (Workers.h).
//
//   levelgen [--out DIR] [--levels A-B] [--jobs N]             the shipped levels (Shipped.h)
//   levelgen --search [--seed S] [--max-seeds K] ...           new layouts: try seeds from S
//   levelgen --check [--every N] ...                           sweep every stored window
//   levelgen --measure ...                                     table: the stored turn +-0.5 and its range
//   levelgen --mend-search ...                                 try small mends of the shipped layouts
//   levelgen --start-only | --screens-only | --in-process
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Runner.h"
#include "game/GameUI.h"
#include "platform/Json.h"
#include "tools/levelgen/Generator.h"
#include "tools/levelgen/Shipped.h"
#include "tools/levelgen/Solver.h"
#include "tools/levelgen/Window.h"
#include "tools/levelgen/Workers.h"

#ifndef DOM_SOURCE_DIR
// Without a definition from the build, the default output folder is taken relative to the current
// directory.
#define DOM_SOURCE_DIR "."
#endif

namespace {

using levelgen::Json;

const char* kUsage =
    "usage: levelgen [--out DIR] [--levels A-B] [--jobs N] [--search [--seed S] [--max-seeds K]]\n"
    "                [--check [--every N]] [--measure] [--mend-search] [--start-only] [--screens-only] [--in-process]\n"
    "  (no mode)      regenerate the shipped levels: their seeds and mends, new solutions and windows\n"
    "  --search       draw new layouts, trying seeds from S (default 1), at most K each (default 200)\n"
    "  --check        play every turn of each level's stored window (every Nth with --every N, and its\n"
    "                 ends and middle) at 1/60 s and with phone frame times; one line per level at fault\n"
    "  --measure      a Markdown table: each level's stored turn +-0.5 degrees and its stored range\n"
    "  --mend-search  try small mends of the shipped layouts and print each one's window\n";

// The level range is inclusive at both ends. seed and maxSeeds matter only together with search,
// and every only with check. Several mode flags may be set at once; the order of the tests in main
// then decides which mode runs.
struct Options {
    // The modes that play the written levels take the parent of this folder as their assets folder
    // and look for scenes/build.json in it, so the folder given must itself be named scenes.
    std::string out = std::string(DOM_SOURCE_DIR) + "/assets/scenes";
    int from = 1, to = GameUI::maxLevel;
    // hardware_concurrency may return 0 when the number is not known, and with 0 jobs no worker
    // would ever be started.
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    uint64_t seed = 1;
    int maxSeeds = 200;
    int every = 1;
    bool search = false, check = false, measure = false, mendSearch = false;
    bool startOnly = false, screensOnly = false, inProcess = false;
};

// Reads the options from left to right, a later one overriding an earlier one, and checks the
// level range once at the end. Returns false after printing the reason; --help leaves the program
// from inside.
bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument and moves i past it. At the end of the line it gives an
        // empty string, which atoi reads as 0: a trailing --jobs becomes 1 through the max, and a
        // trailing --levels becomes level 0 and fails the range check.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--out") o.out = next();
        else if (a == "--levels") {
            const std::string v = next();
            const auto dash = v.find('-');
            // "4-9" gives 4 and 9, and a plain "5" gives 5 for both ends. "5-" ends at 0 and is
            // refused below, as is "-3", whose first number is empty.
            o.from = std::atoi(v.substr(0, dash).c_str());
            o.to = dash == std::string::npos ? o.from : std::atoi(v.substr(dash + 1).c_str());
        } else if (a == "--jobs") o.jobs = std::max(1, std::atoi(next().c_str()));
        else if (a == "--seed") o.seed = std::strtoull(next().c_str(), nullptr, 10);
        else if (a == "--max-seeds") o.maxSeeds = std::max(1, std::atoi(next().c_str()));
        else if (a == "--every") o.every = std::max(1, std::atoi(next().c_str()));
        else if (a == "--search") o.search = true;
        else if (a == "--check") o.check = true;
        else if (a == "--measure") o.measure = true;
        else if (a == "--mend-search") o.mendSearch = true;
        else if (a == "--start-only") o.startOnly = true;
        else if (a == "--screens-only") o.screensOnly = true;
        else if (a == "--in-process") o.inProcess = true;
        else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else {
            std::cerr << "levelgen: unknown option " << a << "\n" << kUsage;
            return false;
        }
    }
    if (o.from < 1 || o.to > GameUI::maxLevel || o.from > o.to) {
        std::cerr << "levelgen: levels must lie in 1-" << GameUI::maxLevel << "\n";
        return false;
    }
    return true;
}

// Replaces the whole file, indented by one space per depth. The stream does not create folders, so
// the folder must exist before the call.
void writeJson(const std::string& path, const Json& j) {
    std::ofstream out(path);
    out << j.dump(1) << "\n";
}

// A file read as outside data (size and depth limited); null with `why` when
// it cannot be read or is not JSON.
Json readJson(const std::string& path, std::string* why = nullptr) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // why is optional; a caller that does not ask for it tells a failure only by the null
        // document.
        if (why) *why = "cannot be read";
        return Json();
    }
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = platform::parseJsonAs<Json>(text.str());
    if (!parsed.value) {
        if (why) *why = "is not a level scene (" + parsed.error + ")";
        return Json();
    }
    return std::move(*parsed.value);
}

// Joins the reasons in alphabetical order with their counts, for example "play: no winning aim x3;
// ". It is empty when nothing was rejected.
std::string rejectedText(const std::map<std::string, int>& rejections) {
    std::string rejected;
    for (auto& [reason, count] : rejections) rejected += reason + " x" + std::to_string(count) + "; ";
    return rejected;
}

// ---- generating

// Designs, mends and solves one candidate; the scene with its solution.
std::optional<Json> solveCandidate(int level, uint64_t seed, const levelgen::Mend& mend, const std::string& work,
                                   std::string& why, Json* manifest) {
    auto design = levelgen::designLevel(level, seed, why);
    if (!design) {
        // The prefix names the stage that refused the candidate. It reaches the tally in
        // solveLevel, where the same words from two stages stay apart.
        why = "layout: " + why;
        return std::nullopt;
    }
    // The mend has to come before levelScene and solve, because both work from the design: the
    // scene is built from it and the scan is centred on its aim.
    if (!levelgen::applyMend(*design, mend, why)) {
        why = "mend: " + why;
        return std::nullopt;
    }
    Json scene = levelgen::levelScene(*design);
    levelgen::SolverSettings settings;
    settings.workDir = work;
    settings.requireFacingLoses = !levelgen::planFor(level).facingMayWin;
    auto solution = levelgen::solve(*design, scene, settings, why);
    if (!solution) {
        why = "play: " + why;
        return std::nullopt;
    }
    // Only a solved scene gets this far, so a scene returned from here has its solution, and the
    // manifest entry is filled from the same design and solution.
    levelgen::addSolution(scene, *solution);
    if (manifest) *manifest = levelgen::manifestEntry(*design, *solution);
    return scene;
}

// Runs inside a worker, or directly with --in-process. The answer has "manifest" and "seedsTried"
// only when a candidate was solved, and callers use the presence of "manifest" as the sign of
// success; "rejected" is set either way.
Json solveLevel(const Options& o, int level) {
    // The solver writes its candidate under fixed file names, so each level needs a folder of its
    // own while several are solved side by side.
    const std::string work = levelgen::scratchDir("level-" + std::to_string(level));
    std::filesystem::create_directories(work);
    std::map<std::string, int> rejections;
    const levelgen::ShippedLevel shipped = levelgen::shippedLevel(level);
    // A shipped level has one fixed seed and mend, so a second try would only repeat the first.
    const int tries = o.search ? o.maxSeeds : 1;
    Json answer;
    for (int k = 0; k < tries; ++k) {
        // A search counts up from the given seed: with --seed 100 the third try plays seed 102,
        // and seedsTried becomes 3.
        const uint64_t seed = o.search ? o.seed + static_cast<uint64_t>(k) : shipped.seed;
        std::string why;
        Json manifest;
        auto scene = solveCandidate(level, seed, o.search ? levelgen::Mend{} : shipped.mend, work, why, &manifest);
        if (!scene) {
            // Counted by the full text of the reason, so two windows of different widths make two
            // entries.
            ++rejections[why];
            continue;
        }
        // The scene file is written only on success; a level that fails keeps the file it had.
        writeJson(o.out + "/" + levelgen::levelFileName(level), *scene);
        answer["manifest"] = manifest;
        answer["seedsTried"] = k + 1;
        break;
    }
    answer["rejected"] = rejectedText(rejections);
    std::filesystem::remove_all(work);
    return answer;
}

// Solves the range in workers, then rebuilds manifest.json in the parent. Only the parent touches
// the manifest, so the workers cannot overwrite each other's entries. The result is the exit code:
// 0 when no level was reported as failed, else 1.
int generate(const Options& o) {
    const auto began = std::chrono::steady_clock::now();
    std::map<int, Json> results;
    int done = 0, failed = 0;
    const int total = o.to - o.from + 1;
    std::cout << "levelgen: solving levels " << o.from << "-" << o.to << (o.search ? " (new seeds)" : " (shipped seeds)")
              << " with " << o.jobs << " workers\n"
              << std::flush;
    levelgen::runInWorkers(
        o.jobs, total, [&](int t) { return solveLevel(o, o.from + t); },
        [&](int t, const Json& result) {
            const int level = o.from + t;
            ++done;
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            // snprintf cuts what does not fit, so a long list of reasons is shortened rather than
            // written past the end.
            char line[640];
            if (result.contains("manifest")) {
                const Json& m = result["manifest"];
                std::snprintf(line, sizeof line,
                              "[%2d/%d %5.0f s] level %2d: %-12s seed %llu (%d tried), turn %.2f, window %.2f deg%s%s",
                              done, total, elapsed, level, m["kind"].get<std::string>().c_str(),
                              static_cast<unsigned long long>(m["seed"].get<uint64_t>()),
                              result["seedsTried"].get<int>(), m["turnDegrees"].get<double>(),
                              m["windowWidth"].get<double>(), m["mend"].get<std::string>().empty() ? "" : ", mend: ",
                              m["mend"].get<std::string>().c_str());
                results[level] = m;
            } else {
                ++failed;
                // Two kinds of failure arrive here: a level without a solution carries its tally
                // in "rejected", while a worker that died answers only {"failed": status}.
                const std::string why = result.contains("rejected") ? result["rejected"].get<std::string>()
                                                                    : "the worker failed: " + result.dump();
                std::snprintf(line, sizeof line, "[%2d/%d %5.0f s] level %2d: NOT SOLVED (%s)", done, total, elapsed,
                              level, why.c_str());
            }
            std::cout << line << "\n" << std::flush;
        });

    // The manifest keeps the entries of levels not regenerated this time.
    Json manifest = readJson(o.out + "/manifest.json");
    // Keyed by level, so new entries replace old ones and the list is written in level order.
    // After a run for levels 4-6, the other entries stay as they were. A level that failed keeps
    // its old entry, which matches the scene file it also keeps.
    std::map<int, Json> entries;
    if (manifest.is_object() && manifest.contains("levels"))
        for (const Json& e : manifest["levels"]) entries[e["level"].get<int>()] = e;
    for (auto& [level, entry] : results) entries[level] = entry;
    Json out;
    // solveCandidate leaves the margin at its default, so a default SolverSettings gives the value
    // used in this run.
    out["margin"] = levelgen::SolverSettings().margin;
    // Divided as double so that it is written as 0.05; the float kStep would come out as
    // 0.05000000074505806.
    out["windowStep"] = 1.0 / levelgen::WindowRule::kPerDegree;
    out["minWindow"] = levelgen::WindowRule::kMinWidth;
    out["minWindowFirstLevels"] = levelgen::WindowRule::kMinWidthFirstLevels;
    out["firstLevels"] = levelgen::WindowRule::kFirstLevels;
    out["levels"] = Json::array();
    for (auto& [level, entry] : entries) out["levels"].push_back(entry);
    writeJson(o.out + "/manifest.json", out);
    std::cout << "levelgen: " << (total - failed) << " solved, " << failed << " not solved\n";
    return failed == 0 ? 0 : 1;
}

// ---- checking the written levels

std::string assetsDirOf(const Options& o) { return std::filesystem::path(o.out).parent_path().string(); }

// Checks one written level against its own stored window. The window is read from the level's
// file, but the turns are played through build.json, so the build order must have level n at index
// n, as main writes it.
Json checkLevel(const Options& o, int level) {
    const std::string file = o.out + "/" + levelgen::levelFileName(level);
    std::string why;
    const Json scene = readJson(file, &why);
    if (scene.is_null())
        return Json{{"ok", false}, {"line", "level " + std::to_string(level) + ": its file " + why + " (" + file + ")"}};
    const auto window = levelgen::storedWindow(scene, level, why);
    if (!window) return Json{{"ok", false}, {"line", why + " (" + file + ")"}};
    std::vector<int> turns;
    // With --every 8 a window from -67 to -47 gives -67, -59 and -51; the middle -57 and the end
    // -47 are added below, which makes five turns.
    for (int k = window->from; k <= window->to; k += o.every) turns.push_back(k);
    turns.push_back(window->middle);
    turns.push_back(window->to);
    std::sort(turns.begin(), turns.end());
    // unique removes only neighbours, hence the sort. With a step of 1 the middle and the end are
    // both in the list already and drop out here.
    turns.erase(std::unique(turns.begin(), turns.end()), turns.end());
    char line[400];
    for (int k : turns) {
        const levelgen::TurnCheck c = levelgen::checkTurn(assetsDirOf(o), level, k);
        // The turns are played in rising order and the first loss ends the check, so the line
        // names the lowest losing turn and says nothing about later ones.
        if (c.won()) continue;
        std::snprintf(line, sizeof line, "level %d: turn %.2f in its window [%.2f, %.2f] loses (%s)", level,
                      levelgen::gridTurn(k), levelgen::gridTurn(window->from), levelgen::gridTurn(window->to),
                      c.why().c_str());
        return Json{{"ok", false}, {"line", line}};
    }
    std::snprintf(line, sizeof line, "level %d: window [%.2f, %.2f], %.2f degrees, %zu turns win", level,
                  levelgen::gridTurn(window->from), levelgen::gridTurn(window->to), window->width(), turns.size());
    return Json{{"ok", true}, {"line", line}, {"width", window->width()}, {"turns", turns.size()}};
}

int checkAll(const Options& o) {
    std::map<int, Json> answers;
    levelgen::runInWorkers(
        o.jobs, o.to - o.from + 1, [&](int t) { return checkLevel(o, o.from + t); },
        [&](int t, const Json& a) {
            answers[o.from + t] = a;
            // The answer of a worker that died has neither "ok" nor "line", so the defaults turn
            // it into a failed level with a general message. Levels that hold print nothing.
            if (!a.value("ok", false)) std::cout << "levelgen: " << a.value("line", "level " + std::to_string(o.from + t) + ": the check failed") << "\n" << std::flush;
        });
    int bad = 0;
    for (auto& [level, a] : answers) bad += !a.value("ok", false);
    std::cout << "levelgen: " << (o.to - o.from + 1 - bad) << " windows hold, " << bad << " do not\n";
    return bad == 0 ? 0 : 1;
}

// The stored turn +-0.5 degrees and its stored range, in steps of 0.05 from
// the stored turn (windows stored before the grid were off it).
Json measureLevel(const Options& o, int level) {
    const Json scene = readJson(o.out + "/" + levelgen::levelFileName(level));
    std::string why;
    const auto stored = levelgen::storedTurns(scene, level, why);
    // A file that could not be read gives a null scene, which storedTurns refuses, so that case
    // ends here too.
    if (!stored) return Json{{"level", level}, {"error", why}};
    const float turn = stored->turn, from = stored->from, to = stored->to;
    const float step = levelgen::WindowRule::kStep;
    // Steps from the stored turn, rounded outwards so that the scan covers both the range and half
    // a degree each side. For -0.5 the division may give slightly less than -10, which floor would
    // take to -11; the small addition keeps it at -10. A range that starts 0.8 below the turn
    // gives -16.
    const int lo = static_cast<int>(std::floor(std::min(from - turn, -0.5f) / step + 1e-3f));
    const int hi = static_cast<int>(std::ceil(std::max(to - turn, 0.5f) / step - 1e-3f));
    std::map<int, bool> won;
    Json losses = Json::array();
    int lossesNear = 0, lossesInRange = 0;
    for (int i = lo; i <= hi; ++i) {
        const float t = turn + static_cast<float>(i) * step;
        // The seed is drawn from the offset i and not from the grid index, because the stored turn
        // may lie off the grid. The phone frame times are therefore not those that --check draws
        // for the same turn.
        const levelgen::TurnCheck c = levelgen::checkTurnAt(assetsDirOf(o), level, t, levelgen::phoneTimes(level, i));
        won[i] = c.won();
        // The slack lets both ends of the range count as inside although t is a rounded float sum.
        const bool inRange = t >= from - 1e-4f && t <= to + 1e-4f;
        if (!c.won()) {
            // Ten steps of 0.05 are the half degree. A loss can count as near, as in range, or as
            // both, but is listed once.
            lossesNear += std::abs(i) <= 10;
            lossesInRange += inRange;
            if (inRange || std::abs(i) <= 10) {
                char text[160];
                std::snprintf(text, sizeof text, "%.2f (%s)", t, c.why().c_str());
                losses.push_back(text);
            }
        }
    }
    // Grows outwards from the stored turn until the first loss on each side. Wins from -12 to 9
    // give 21 steps, or 1.05 degrees. count comes first because operator[] would add entries
    // beyond the scan.
    int a = 0, b = 0;
    if (won[0]) {
        while (won.count(a - 1) && won[a - 1]) --a;
        while (won.count(b + 1) && won[b + 1]) ++b;
    }
    // A hole-free width of -1 marks a stored turn that itself loses, which differs from 0, a lone
    // win. When the run touches an end of the scan, it may go on beyond what was played.
    return Json{{"level", level},
                {"turn", turn},
                {"range", Json::array({from, to})},
                {"rangeWidth", to - from},
                {"holeFreeAroundTurn", won[0] ? static_cast<float>(b - a) * step : -1.0f},
                {"holeFreeReachedScanEnd", won[0] && (a == lo || b == hi)},
                {"lossesWithinHalfDegree", lossesNear},
                {"lossesInRange", lossesInRange},
                {"losses", losses}};
}

int measureAll(const Options& o) {
    // Answers arrive as workers finish; the map brings the rows back into level order.
    std::map<int, Json> rows;
    levelgen::runInWorkers(
        o.jobs, o.to - o.from + 1, [&](int t) { return measureLevel(o, o.from + t); },
        [&](int t, const Json& a) {
            rows[o.from + t] = a;
            // The dots go to stderr, so stdout holds nothing but the table and can be redirected
            // into a file.
            std::cerr << "." << std::flush;
        });
    std::cerr << "\n";
    std::cout << "| level | turn | stored range | range width | hole-free around the turn | losing turns within ±0.5° | "
                 "losing turns in the range | losing turns (why) |\n|---|---|---|---|---|---|---|---|\n";
    char line[2048];
    for (auto& [level, r] : rows) {
        // Such a row has none of the numbers read below, so its raw answer is printed instead.
        if (r.contains("error") || r.contains("failed")) {
            std::cout << "| " << level << " | " << r.dump() << " |\n";
            continue;
        }
        std::string losses;
        for (const Json& l : r["losses"]) losses += (losses.empty() ? "" : "; ") + l.get<std::string>();
        // Negative is the mark from measureLevel for a losing turn. Otherwise to_string gives six
        // decimals and the first four characters are kept: 1.050000 becomes 1.05.
        const float hf = r["holeFreeAroundTurn"].get<float>();
        std::snprintf(line, sizeof line, "| %d | %.3f | [%.3f, %.3f] | %.2f | %s%s | %d | %d | %s |\n", level,
                      r["turn"].get<float>(), r["range"][0].get<float>(), r["range"][1].get<float>(),
                      r["rangeWidth"].get<float>(), hf < 0 ? "loses at the turn" : (std::to_string(hf).substr(0, 4) + "°").c_str(),
                      r["holeFreeReachedScanEnd"].get<bool>() ? " (scan end)" : "",
                      r["lossesWithinHalfDegree"].get<int>(), r["lossesInRange"].get<int>(), losses.c_str());
        std::cout << line;
    }
    // Losing turns are part of the table and do not make the run fail; --check is the mode whose
    // exit code reports them.
    return 0;
}

// ---- trying mends

std::vector<levelgen::Mend> mendCandidates() {
    // Each mend changes one thing only, so its effect can be read by itself. Five distances in
    // both directions for the ball's x, the ball's z and the first domino make 30, and the four
    // spacings bring it to 34.
    std::vector<levelgen::Mend> out;
    for (float d : {0.05f, 0.1f, 0.15f, 0.2f, 0.3f}) {
        for (float s : {1.0f, -1.0f}) {
            levelgen::Mend ballX;
            ballX.ballX = s * d;
            out.push_back(ballX);
            levelgen::Mend first;
            first.domino = 0;
            first.dominoAcross = s * d;
            out.push_back(first);
            // Only the two smallest distances scale the spacing, giving the factors 1.02, 0.98,
            // 1.04 and 0.96.
            if (d <= 0.1f) {
                levelgen::Mend spacing;
                spacing.spacing = 1 + s * d * 0.4f;  // 2 % and 4 %
                out.push_back(spacing);
            }
            levelgen::Mend ballZ;
            ballZ.ballZ = s * d;
            out.push_back(ballZ);
        }
    }
    return out;
}

// Plays the shipped layouts with one mend each and prints the window or the reason for every
// answer that names its level. It changes no level file: the scenes live in scratch folders and
// are removed after the try.
int mendSearch(const Options& o) {
    const auto candidates = mendCandidates();
    // One task more than there are mends: the first of each level plays the mend it ships with, as
    // the line to compare the others with.
    const int perLevel = static_cast<int>(candidates.size()) + 1;
    const int total = (o.to - o.from + 1) * perLevel;
    std::map<int, std::vector<std::pair<std::string, std::string>>> found;
    levelgen::runInWorkers(
        o.jobs, total,
        [&](int t) {
            // Tasks are numbered level by level. With 35 per level and levels 4-5, task 36 is
            // level 5 and c is 1, which is the first candidate.
            const int level = o.from + t / perLevel;
            const int c = t % perLevel;
            // A candidate takes the place of the shipped mend and is not added to it, so a chosen
            // one must be entered as the whole mend.
            const levelgen::Mend mend = c == 0 ? levelgen::shippedLevel(level).mend : candidates[static_cast<size_t>(c - 1)];
            // Named by task and not by level, because several mends of one level are played at the
            // same time.
            const std::string work = levelgen::scratchDir("mend-" + std::to_string(t));
            std::filesystem::create_directories(work);
            std::string why;
            Json manifest;
            auto scene = solveCandidate(level, levelgen::shippedLevel(level).seed, mend, work, why, &manifest);
            std::filesystem::remove_all(work);
            Json a{{"level", level}, {"mend", mend.any() ? mend.describe() : "none"}};
            // Exactly one of "window" and "why" is set, and the printing side chooses its text by
            // that.
            if (scene) a["window"] = manifest["windowWidth"], a["turn"] = manifest["turnDegrees"];
            else a["why"] = why;
            return a;
        },
        [&](int, const Json& a) {
            // The answer of a worker that died names no level, so no line is printed for that
            // mend.
            if (!a.contains("level")) return;
            const int level = a["level"].get<int>();
            const std::string result =
                a.contains("window") ? "window " + a["window"].dump() + " at " + a["turn"].dump() : a["why"].get<std::string>();
            std::cout << "level " << level << ": " << a["mend"].get<std::string>() << ": " << result << "\n" << std::flush;
        });
    return 0;
}

}  // namespace

// Exit code 2 means bad options and 1 a level that failed.
int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) return 2;
    // Done before any fork, so that each worker starts with the components already registered.
    registerAllComponents();
    // These three modes return before anything is written, so they leave the output folder as it
    // is.
    if (o.check) return checkAll(o);
    if (o.measure) return measureAll(o);
    if (o.mendSearch) return mendSearch(o);

    std::filesystem::create_directories(o.out);
    writeJson(o.out + "/start.json", levelgen::startScene());
    Json build;
    // start.json takes index 0, so level n sits at index n, which playTurn relies on. The list
    // names all levels even when --levels picks a few, since a shorter one would drop the rest
    // from the game.
    build["scenes"] = Json::array({"start.json"});
    for (int n = 1; n <= GameUI::maxLevel; ++n) build["scenes"].push_back(levelgen::levelFileName(n));
    writeJson(o.out + "/build.json", build);
    if (o.startOnly) {
        std::cout << "levelgen: wrote start.json and build.json\n";
        return 0;
    }

    // Replaces only the GameUI object of each scene, so layout and stored solution stay and
    // nothing has to be played again.
    if (o.screensOnly) {
        for (int n = o.from; n <= o.to; ++n) {
            const std::string path = o.out + "/" + levelgen::levelFileName(n);
            Json scene = readJson(path);
            bool replaced = false;
            if (scene.is_object() && scene.contains("objects") && scene["objects"].is_array())
                for (Json& object : scene["objects"])
                    if (object.is_object() && object.value("name", "") == "GameUI") {
                        object = levelgen::levelScreens(n);
                        replaced = true;
                    }
            // The run stops at the first scene without that object. This file is left as it was,
            // but the levels before it are already rewritten.
            if (!replaced) {
                std::cerr << "levelgen: " << path << " has no GameUI object\n";
                return 1;
            }
            writeJson(path, scene);
        }
        std::cout << "levelgen: rewrote the screens of levels " << o.from << "-" << o.to << "\n";
        return 0;
    }

    // Solves the first level of the range only, without a worker. The scene file is written as
    // usual, while the manifest entry is just printed as part of the answer and manifest.json
    // stays unchanged.
    if (o.inProcess) {
        const Json answer = solveLevel(o, o.from);
        std::cout << answer.dump(1) << "\n";
        return answer.contains("manifest") ? 0 : 1;
    }
    return generate(o);
}
