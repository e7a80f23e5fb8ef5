# The web build's third-party code, compiled by emscripten from the Debian
# source packages that scripts/web-deps unpacks into build/web-src (the very
# versions the desktop links). Only what the game uses: Bullet's LinearMath,
# BulletCollision and BulletDynamics; Dear ImGui's core and its OpenGL 3
# backend (on WebGL 2); nlohmann-json's headers as Debian installs them.
set(BULLET_SOURCE_DIR "" CACHE PATH "Bullet's unpacked Debian source package (scripts/web-deps)")
set(IMGUI_SOURCE_DIR "" CACHE PATH "Dear ImGui's unpacked Debian source package (scripts/web-deps)")
foreach(dir BULLET_SOURCE_DIR IMGUI_SOURCE_DIR)
  if(NOT EXISTS "${${dir}}")
    message(FATAL_ERROR "${dir} '${${dir}}' is missing: run scripts/web-deps")
  endif()
endforeach()

# The JSON library is header-only. Its folder alone is put on the include
# path (all of /usr/include would bring the host's C library headers).
set(DOM_NLOHMANN_INCLUDE "/usr/include" CACHE PATH "Folder holding nlohmann/json.hpp")
set(json_include ${PROJECT_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${json_include})
file(CREATE_LINK ${DOM_NLOHMANN_INCLUDE}/nlohmann ${json_include}/nlohmann SYMBOLIC)
add_library(dom_web_json INTERFACE)
target_include_directories(dom_web_json SYSTEM INTERFACE ${json_include})
add_library(nlohmann_json::nlohmann_json ALIAS dom_web_json)

# Bullet, single precision as Debian builds it, one translation unit per library.
add_library(dom_web_bullet STATIC
  ${BULLET_SOURCE_DIR}/src/btLinearMathAll.cpp
  ${BULLET_SOURCE_DIR}/src/btBulletCollisionAll.cpp
  ${BULLET_SOURCE_DIR}/src/btBulletDynamicsAll.cpp)
target_include_directories(dom_web_bullet SYSTEM PUBLIC ${BULLET_SOURCE_DIR}/src)
target_compile_options(dom_web_bullet PRIVATE -w)
set_target_properties(dom_web_bullet PROPERTIES CXX_STANDARD 11)
set(DOM_BULLET dom_web_bullet)

add_library(dom_web_imgui STATIC
  ${IMGUI_SOURCE_DIR}/imgui.cpp ${IMGUI_SOURCE_DIR}/imgui_draw.cpp
  ${IMGUI_SOURCE_DIR}/imgui_tables.cpp ${IMGUI_SOURCE_DIR}/imgui_widgets.cpp)
target_include_directories(dom_web_imgui SYSTEM PUBLIC ${IMGUI_SOURCE_DIR})
target_compile_definitions(dom_web_imgui PUBLIC IMGUI_DISABLE_DEMO_WINDOWS)
target_compile_options(dom_web_imgui PRIVATE -w)
set(DOM_IMGUI dom_web_imgui)
