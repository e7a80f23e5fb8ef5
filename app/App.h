#pragma once
// The program's modes. main() parses the command line and calls one of these.
#include "app/Options.h"

// --headless: plain (runs --frames frames), --autoplay N or --script FILE.
// Returns the process exit code.
int runHeadless(const AppOptions& options);

// The window (frontend): creates a Runner with real time, then each frame
// feeds the window's input into runner.world().input(), calls
// runner.frame(measured seconds) and draws. --script and --screenshot runs
// take the headless run's fixed frames and virtual clock instead. Defined in
// app/Windowed.cpp.
int runWindowed(const AppOptions& options);

// The assets folder: --assets; else <prefix>/share/dominoes/assets when the
// program runs from <prefix>/bin (installed or moved); else the one this
// program was built with.
std::string assetsDirFor(const AppOptions& options);

// The runner's settings that the command line gives (folders, language,
// events file); virtual time is each mode's own choice.
struct RunnerSettings;
RunnerSettings runnerSettingsFor(const AppOptions& options, bool virtualTime);

// Starts the run (the start scene, the SDK) and the refresh that
// --remote-config asks for. 0 when it runs; otherwise the exit status, after
// one line on stderr saying why: 2 when an output file is the data folder's
// own, another program holds the data folder or the events file cannot be
// opened (a bad argument), 1 when the assets cannot be read.
class Runner;
int startRun(Runner& runner, const AppOptions& options);

// The end of a run that started: says on stderr how many writes the store
// could not keep, and turns `status` 0 into 1 when anything was not kept
// (the store's writes, the log, the events file).
int endRun(const Runner& runner, int status);
