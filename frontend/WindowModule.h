#pragma once
// The window as a loadable module.
//
// The frontend (SDL2, SDL2_mixer, OpenGL, Dear ImGui) is built twice from the
// same objects: as the static library dom::frontend (its tests link it) and
// as the module libdominoes-window.so, which `dominoes` opens with dlopen
// only when a window is asked for, so a headless run loads none of those
// libraries. The module takes every engine, game and platform symbol from
// the program that opens it (the program exports them), so both share one
// world, one set of services and one ad-network registry.
//
// The module exports one C entry, kWindowModuleEntry, of type
// WindowModuleEntry: it checks `abi` against kWindowModuleAbi (a module built
// from other sources answers kWindowModuleAbiMismatch without touching
// anything) and otherwise runs frontend::runWindowed(driver, options).
#include "frontend/Window.h"

namespace frontend {

// Raise when FrameDriver, WindowOptions or the entry's meaning changes.
inline constexpr int kWindowModuleAbi = 3;
inline constexpr int kWindowModuleAbiMismatch = 97;
inline constexpr const char* kWindowModuleEntry = "dominoes_window_run";
inline constexpr const char* kWindowModuleFile = "libdominoes-window.so";

using WindowModuleEntry = int (*)(int abi, FrameDriver& driver, const WindowOptions& options);

}  // namespace frontend
