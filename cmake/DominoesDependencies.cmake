# Every dependency comes from Debian's packages (scripts/deps installs them);
# the web build compiles the C++ ones from Debian's source packages instead
# (cmake/DominoesWebDependencies.cmake). Either way the layers link Bullet
# through DOM_BULLET and Dear ImGui through DOM_IMGUI.
if(DOM_WEB)
  include(${CMAKE_CURRENT_LIST_DIR}/DominoesWebDependencies.cmake)
  return()
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
set(DOM_BULLET PkgConfig::BULLET)

if(NOT DOM_FUZZ AND NOT DOM_THREADS_ONLY)
  find_package(SDL2 REQUIRED)
  find_package(SDL2_mixer QUIET)
  pkg_check_modules(SDL2MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
  pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
  find_package(OpenGL REQUIRED)
  set(DOM_IMGUI PkgConfig::IMGUI)
endif()

if(PROJECT_IS_TOP_LEVEL)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  if(DOM_BUILD_TOOLS)
    find_package(benchmark REQUIRED)
  endif()
endif()
