#pragma once
// Compiling and linking a GL program from the text of its two shaders.
// Needs a current GL context; main thread.
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/Result.h"

namespace frontend {

// The linked program; fails with "shader: ..." or "program: ..." and the
// driver's log. `attributes` are bound to their locations before linking.
platform::Result<unsigned> linkProgram(const std::string& vertex, const std::string& fragment,
                                       std::initializer_list<std::pair<unsigned, const char*>> attributes = {});

}  // namespace frontend
