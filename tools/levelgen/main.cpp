// levelgen: generates the level scenes from a seeded description, solves
// each by playing it headless, and writes the scenes, build.json and
// manifest.json. Levels are solved in parallel worker processes (the game
// keeps static instances, so one game runs per process).
//
//   levelgen [--out DIR] [--levels A-B] [--jobs N] [--seed S] [--max-seeds K] [--start-only] [--screens-only]
//
// --screens-only rewrites the screens (the root "GameUI") of the existing
// level scenes in place, without solving them again.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "app/Runner.h"
#include "game/GameUI.h"
#include "tools/levelgen/Generator.h"
#include "tools/levelgen/Solver.h"

#ifndef DOM_SOURCE_DIR
#define DOM_SOURCE_DIR "."
#endif

namespace {

using levelgen::Json;

struct Options {
    std::string out = std::string(DOM_SOURCE_DIR) + "/assets/scenes";
    int from = 1, to = GameUI::maxLevel;
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    uint64_t seed = 1;
    int maxSeeds = 200;
    bool startOnly = false;
    bool screensOnly = false;
    bool inProcess = false;  // one level, no worker (debugging)
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--out") o.out = next();
        else if (a == "--levels") {
            const std::string v = next();
            const auto dash = v.find('-');
            o.from = std::atoi(v.substr(0, dash).c_str());
            o.to = dash == std::string::npos ? o.from : std::atoi(v.substr(dash + 1).c_str());
        } else if (a == "--jobs") o.jobs = std::max(1, std::atoi(next().c_str()));
        else if (a == "--seed") o.seed = std::strtoull(next().c_str(), nullptr, 10);
        else if (a == "--max-seeds") o.maxSeeds = std::max(1, std::atoi(next().c_str()));
        else if (a == "--start-only") o.startOnly = true;
        else if (a == "--screens-only") o.screensOnly = true;
        else if (a == "--in-process") o.inProcess = true;
        else {
            std::cerr << "usage: levelgen [--out DIR] [--levels A-B] [--jobs N] [--seed S] [--max-seeds K] "
                         "[--start-only] [--screens-only]\n";
            return false;
        }
    }
    if (o.from < 1 || o.to > GameUI::maxLevel || o.from > o.to) {
        std::cerr << "levelgen: levels must lie in 1-" << GameUI::maxLevel << "\n";
        return false;
    }
    return true;
}

void writeJson(const std::string& path, const Json& j) {
    std::ofstream out(path);
    out << j.dump(1) << "\n";
}

// Named after the parent process, so that parent and worker agree.
const pid_t g_parent = getpid();

std::string workDirFor(int level) {
    return (std::filesystem::temp_directory_path() /
            ("levelgen-" + std::to_string(g_parent) + "-" + std::to_string(level)))
        .string();
}

// The worker: tries seeds until one level is solved; writes the scene and a
// result file for the parent.
int solveLevel(const Options& o, int level) {
    const std::string work = workDirFor(level);
    std::filesystem::create_directories(work);
    levelgen::SolverSettings settings;
    settings.workDir = work;
    settings.requireFacingLoses = !levelgen::planFor(level).facingMayWin;
    std::map<std::string, int> rejections;
    for (int k = 0; k < o.maxSeeds; ++k) {
        const uint64_t seed = o.seed + static_cast<uint64_t>(k);
        std::string why;
        auto design = levelgen::designLevel(level, seed, why);
        if (!design) {
            ++rejections["layout: " + why];
            continue;
        }
        Json scene = levelgen::levelScene(*design);
        auto solution = levelgen::solve(*design, scene, settings, why);
        if (!solution) {
            ++rejections["play: " + why];
            continue;
        }
        levelgen::addSolution(scene, *solution);
        writeJson(o.out + "/" + levelgen::levelFileName(level), scene);
        Json result;
        result["manifest"] = levelgen::manifestEntry(*design, *solution);
        result["seedsTried"] = k + 1;
        std::string rejected;
        for (auto& [reason, count] : rejections) rejected += reason + " x" + std::to_string(count) + "; ";
        result["rejected"] = rejected;
        writeJson(work + "/result.json", result);
        return 0;
    }
    std::string rejected;
    for (auto& [reason, count] : rejections) rejected += reason + " x" + std::to_string(count) + "; ";
    writeJson(work + "/result.json", Json{{"rejected", rejected}});
    return 1;
}

Json readJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) return Json();
    std::stringstream text;
    text << in.rdbuf();
    Json j = Json::parse(text.str(), nullptr, false);
    return j.is_discarded() ? Json() : j;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) return 2;
    registerAllComponents();
    std::filesystem::create_directories(o.out);
    writeJson(o.out + "/start.json", levelgen::startScene());
    Json build;
    build["scenes"] = Json::array({"start.json"});
    for (int n = 1; n <= GameUI::maxLevel; ++n) build["scenes"].push_back(levelgen::levelFileName(n));
    writeJson(o.out + "/build.json", build);
    if (o.startOnly) {
        std::cout << "levelgen: wrote start.json and build.json\n";
        return 0;
    }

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
            if (!replaced) {
                std::cerr << "levelgen: " << path << " has no GameUI object\n";
                return 1;
            }
            writeJson(path, scene);
        }
        std::cout << "levelgen: rewrote the screens of levels " << o.from << "-" << o.to << "\n";
        return 0;
    }

    if (o.inProcess) {
        const int status = solveLevel(o, o.from);
        std::cout << readJson(workDirFor(o.from) + "/result.json").dump(1) << "\n";
        return status;
    }

    const auto began = std::chrono::steady_clock::now();
    std::map<pid_t, int> running;
    std::map<int, Json> results;
    int next = o.from, done = 0, failed = 0;
    const int total = o.to - o.from + 1;
    std::cout << "levelgen: solving levels " << o.from << "-" << o.to << " with " << o.jobs << " workers\n"
              << std::flush;
    while (next <= o.to || !running.empty()) {
        while (next <= o.to && static_cast<int>(running.size()) < o.jobs) {
            std::cout.flush();
            const pid_t pid = fork();
            if (pid == 0) _exit(solveLevel(o, next));
            if (pid < 0) {
                std::perror("levelgen: fork");
                return 1;
            }
            running[pid] = next++;
        }
        int status = 0;
        const pid_t pid = wait(&status);
        if (pid < 0) break;
        const int level = running[pid];
        running.erase(pid);
        ++done;
        const std::string work = workDirFor(level);
        Json result = readJson(work + "/result.json");
        std::filesystem::remove_all(work);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        char line[512];
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && result.contains("manifest")) {
            const Json& m = result["manifest"];
            std::snprintf(line, sizeof line, "[%2d/%d %5.0f s] level %2d: %-12s seed %llu (%d tried), turn %.3f",
                          done, total, elapsed, level, m["kind"].get<std::string>().c_str(),
                          static_cast<unsigned long long>(m["seed"].get<uint64_t>()), result["seedsTried"].get<int>(),
                          m["turnDegrees"].get<double>());
            results[level] = m;
        } else {
            ++failed;
            const std::string why = result.is_object() && result.contains("rejected")
                                        ? result["rejected"].get<std::string>()
                                        : "the worker failed with status " + std::to_string(status);
            std::snprintf(line, sizeof line, "[%2d/%d %5.0f s] level %2d: NOT SOLVED (%s)", done, total, elapsed, level,
                          why.c_str());
        }
        std::cout << line << "\n" << std::flush;
    }

    // The manifest keeps the entries of levels not regenerated this time.
    Json manifest = readJson(o.out + "/manifest.json");
    std::map<int, Json> entries;
    if (manifest.is_object() && manifest.contains("levels"))
        for (const Json& e : manifest["levels"]) entries[e["level"].get<int>()] = e;
    for (auto& [level, entry] : results) entries[level] = entry;
    Json out;
    out["margin"] = levelgen::SolverSettings().margin;
    out["levels"] = Json::array();
    for (auto& [level, entry] : entries) out["levels"].push_back(entry);
    writeJson(o.out + "/manifest.json", out);
    std::cout << "levelgen: " << (total - failed) << " solved, " << failed << " not solved\n";
    return failed == 0 ? 0 : 1;
}
