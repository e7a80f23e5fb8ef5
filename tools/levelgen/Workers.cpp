/*
 * Forks one child per task, keeps at most `jobs` of them alive and hands each answer to the caller
 * as its child ends, so in no fixed order. Only the JSON file carries a result back: what a task
 * changes in memory stays in its child. Parent and child agree on that file because its name is
 * built from the parent's process id and the task number.
 */
#include "tools/levelgen/Workers.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

namespace levelgen {

namespace {
// Set before any fork, so children inherit the value; calling getpid() in a child would give
// another path.
const pid_t g_parent = getpid();

Json readAnswer(const std::string& path) {
    std::ifstream in(path);
    if (!in) return Json();
    std::stringstream text;
    text << in.rdbuf();
    Json j = Json::parse(text.str(), nullptr, false);
    return j.is_discarded() ? Json() : j;
}
}  // namespace

std::string scratchDir(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("levelgen-" + std::to_string(g_parent) + "-" + name)).string();
}

void runInWorkers(int jobs, int count, const std::function<Json(int)>& task,
                  const std::function<void(int, const Json&)>& done) {
    std::map<pid_t, int> running;
    int next = 0;
    auto answerPath = [](int t) { return scratchDir("answer-" + std::to_string(t) + ".json"); };
    while (next < count || !running.empty()) {
        while (next < count && static_cast<int>(running.size()) < jobs) {
            // Output still buffered here would be copied into the child and printed twice.
            std::cout.flush();
            std::cerr.flush();
            const pid_t pid = fork();
            if (pid == 0) {
                const Json answer = task(next);
                std::ofstream(answerPath(next)) << answer.dump();
                std::cout.flush();
                // _exit skips static destructors and stream flushing, hence the flush just before.
                _exit(0);
            }
            if (pid < 0) {
                std::perror("levelgen: fork");
                break;
            }
            running[pid] = next++;
        }
        int status = 0;
        const pid_t pid = wait(&status);
        if (pid < 0) break;
        const auto it = running.find(pid);
        if (it == running.end()) continue;
        const int t = it->second;
        running.erase(it);
        Json answer = readAnswer(answerPath(t));
        std::filesystem::remove(answerPath(t));
        // A task that answers null counts as failed too.
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) || answer.is_null()) answer = Json{{"failed", status}};
        done(t, answer);
    }
}

}  // namespace levelgen
