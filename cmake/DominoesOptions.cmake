# Build settings of the project. Everything here is a cache variable, so a
# build folder can be configured once with -D and keeps its choice.

# The browser build is this project configured with emscripten's toolchain
# (emcmake, as scripts/web does): the same layers and settings, with each
# layer's web/ sources in place of its desktop-only ones (dom_layer_sources).
if(EMSCRIPTEN)
  set(DOM_WEB ON)
else()
  set(DOM_WEB OFF)
endif()

set(DOM_SANITIZE "" CACHE STRING
    "Sanitizer build: empty, 'address' (ASan+UBSan), 'thread' (TSan) or 'fuzz' (clang: libFuzzer, ASan+UBSan)")
set_property(CACHE DOM_SANITIZE PROPERTY STRINGS "" address thread fuzz)

# A TSan build compiles and runs only the test programs labelled "threads".
if(DOM_SANITIZE STREQUAL "thread")
  set(DOM_THREADS_ONLY ON)
else()
  set(DOM_THREADS_ONLY OFF)
endif()
# The fuzz build makes the libraries the fuzz targets link and the targets
# (tests/fuzz); no window, test programs, tools or benchmarks.
if(DOM_SANITIZE STREQUAL "fuzz")
  set(DOM_FUZZ ON)
else()
  set(DOM_FUZZ OFF)
endif()
# Tools and benchmarks are built only where they run: the normal desktop build.
if(DOM_SANITIZE STREQUAL "" AND NOT DOM_WEB)
  set(DOM_BUILD_TOOLS ON)
else()
  set(DOM_BUILD_TOOLS OFF)
endif()

set(DOM_APP_ID "com.dravix.dominoes" CACHE STRING "Application identifier")
set(DOM_APP_VERSION "${PROJECT_VERSION}" CACHE STRING "Application version")
set(DOM_CONFIG_SERVER_URL "https://config.dravix.example" CACHE STRING
    "Base address of the configuration server (overridable at run time)")
set(DOM_FEEDBACK_MAIL "feedback@dravix.example" CACHE STRING "Feedback mail address")
# The game's about panel: the privacy policy it opens (empty: the button does
# nothing) and the texts its share button hands on (empty subject: no share button).
set(DOM_PRIVACY_URL "https://dravix.example/privacy" CACHE STRING "Privacy policy address of the about panel")
set(DOM_SHARE_SUBJECT "Dominoes" CACHE STRING "Subject the about panel's share button hands on")
set(DOM_SHARE_BODY "Knock them all down: 53 domino puzzles. https://dravix.example/dominoes" CACHE STRING
    "Body the about panel's share button hands on")

# Each test suite's sources compile as one unit (cmake/DominoesHelpers.cmake,
# dom_add_test_suite): much faster from a cold cache; OFF compiles them one by
# one, which rebuilds less after an edit to one test file.
option(DOM_TEST_UNITY_BUILD "Compile each test suite's sources as one unit" ON)

find_program(DOM_CCACHE ccache)
if(DOM_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${DOM_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${DOM_CCACHE}")
endif()

if(DOM_WEB AND DOM_SANITIZE MATCHES "^(thread|fuzz)$")
  message(FATAL_ERROR "The web build takes DOM_SANITIZE empty or 'address', not '${DOM_SANITIZE}'")
endif()
if(DOM_WEB)
  # Exceptions on (emscripten's default is off), as WebAssembly's own: a call
  # that a destructor must outlive stays inside WebAssembly. With emscripten's
  # JavaScript exceptions each such call went out to a JavaScript trampoline
  # and back (a sixth of a world step in the browser, more at a slow CPU).
  # Every browser that has tail calls has them. A target whose property
  # DOM_JS_EXCEPTIONS is set takes JavaScript exceptions instead: the platform
  # tests, whose waits yield to the browser (Asyncify, which this emscripten
  # cannot combine with WebAssembly's exceptions). The two never meet in one
  # program. Coroutines hand over to each other by tail calls (symmetric
  # transfer). Its libc++ lacks <coroutine>: web/include maps the experimental
  # one into std.
  set(dom_exceptions $<IF:$<BOOL:$<TARGET_PROPERTY:DOM_JS_EXCEPTIONS>>,-fexceptions,-fwasm-exceptions>)
  add_compile_options(${dom_exceptions} -mtail-call)
  add_link_options(${dom_exceptions} -mtail-call)
  include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/web/include)
  # emcc's JS optimizer needs Debian's acorn, where Node 20 does not look.
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()

# The sanitizer and fuzz builds compile with -O1 and line tables only (-g1),
# as the sanitizers' and libFuzzer's guides advise: their reports keep every
# file and line, and the build takes about 60 % of the time -O2 -g takes
# under instrumentation (measured with gcc's ASan on six sources of the
# platform, SDK, engine, game and tests).
if(DOM_SANITIZE MATCHES "^(address|thread|fuzz)$")
  add_compile_options(-O1 -g1)
endif()
if(DOM_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(DOM_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(DOM_SANITIZE STREQUAL "fuzz")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "DOM_SANITIZE=fuzz needs clang (-DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14)")
  endif()
  # Coverage for libFuzzer everywhere but the units with coroutines, which
  # clang 14 cannot instrument under UBSan (dom_set_warnings takes it off
  # for them, see DominoesHelpers.cmake).
  add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(NOT DOM_SANITIZE STREQUAL "")
  message(FATAL_ERROR "DOM_SANITIZE must be empty, 'address', 'thread' or 'fuzz', not '${DOM_SANITIZE}'")
endif()
