#pragma once
// The picture in the window's back buffer as a PNG file.
#include <string>

#include "platform/Result.h"

namespace frontend {

// Reads width x height pixels of the back buffer of the current GL context
// (call after drawing, before the buffers are swapped) and writes them as an
// RGB PNG, top row first. Fails on a GL or file error.
platform::Status writeScreenshot(const std::string& path, int width, int height);

}  // namespace frontend
