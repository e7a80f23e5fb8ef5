#pragma once
// Runs tasks in forked worker processes, `jobs` at a time (the game keeps
// static instances, so one game runs per process). Each task answers a JSON
// document through a file; `done` hears every answer in the parent as the
// tasks finish (a worker that dies answers {"failed": status}).
#include <functional>
#include <string>

#include "tools/levelgen/SceneWriter.h"

namespace levelgen {

void runInWorkers(int jobs, int count, const std::function<Json(int task)>& task,
                  const std::function<void(int task, const Json& answer)>& done);

// A scratch folder of this process for `name`.
std::string scratchDir(const std::string& name);

}  // namespace levelgen
