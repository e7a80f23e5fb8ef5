# Helper functions shared by every layer.

include(GNUInstallDirs)
# Where an installed SDK keeps its headers (rooted like the repository:
# "sdk/VEMUManager.h", "engine/World.h").
set(DOM_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/dominoes-sdk)

# Our own code builds warning-clean; dependency headers come in as system
# headers, so their warnings never stop the build.
# The fuzz build (clang) shows its warnings without stopping: the gate is gcc's.
# The web build's clang keeps gcc's set, less its notice of the experimental
# coroutines (web/include) and of a capture of a reference to a static.
function(dom_set_warnings target)
  if(DOM_FUZZ)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  elseif(DOM_WEB)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-deprecated-experimental-coroutine
                                             -Wno-unused-lambda-capture)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  endif()
endfunction()

# dom_layer_sources(<var> [NO_RECURSE] [DESKTOP_ONLY <files...>])
# The .cpp files of the current folder (and below, unless NO_RECURSE) for
# this build: the desktop takes all but the web/ folders; the web build takes
# the web/ folders in place of the DESKTOP_ONLY files (paths relative to the
# current folder).
function(dom_layer_sources var)
  cmake_parse_arguments(ARG "NO_RECURSE" "" "DESKTOP_ONLY" ${ARGN})
  if(ARG_NO_RECURSE)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/web/*.cpp)
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(DOM_WEB)
    foreach(file ${ARG_DESKTOP_ONLY})
      if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${file})
        message(FATAL_ERROR "DESKTOP_ONLY names ${file}, which ${CMAKE_CURRENT_SOURCE_DIR} does not have")
      endif()
      list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
  else()
    list(FILTER sources EXCLUDE REGEX "/web/")
  endif()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# The fuzz build: sources with coroutines are built without libFuzzer's
# coverage (clang 14 fails on them under UBSan: "Cannot represent a difference
# across sections"); they keep ASan and UBSan.
function(dom_fuzz_skip_coroutine_coverage)
  if(NOT DOM_FUZZ)
    return()
  endif()
  foreach(source ${ARGN})
    file(READ ${source} text)
    if(text MATCHES "co_await|co_return|co_yield")
      set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS -fno-sanitize=fuzzer-no-link)
    endif()
  endforeach()
endfunction()

# dom_add_layer(<name> [NO_RECURSE] [DESKTOP_ONLY <files...>] [DEPS <targets...>]
#               [PRIVATE_DEPS <targets...>] [DEFINITIONS <defs...>])
# A static library from the current folder's sources (dom_layer_sources),
# named dom_<name> with the alias dom::<name>. Include paths are rooted at
# the repository, so code includes "engine/GameObject.h" and the like.
function(dom_add_layer name)
  cmake_parse_arguments(ARG "NO_RECURSE" "" "DESKTOP_ONLY;DEPS;PRIVATE_DEPS;DEFINITIONS" ${ARGN})
  set(source_args)
  if(ARG_NO_RECURSE)
    list(APPEND source_args NO_RECURSE)
  endif()
  dom_layer_sources(sources ${source_args} DESKTOP_ONLY ${ARG_DESKTOP_ONLY})
  if(sources)
    dom_fuzz_skip_coroutine_coverage(${sources})
    add_library(dom_${name} STATIC ${sources})
    target_include_directories(dom_${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                                                  $<INSTALL_INTERFACE:${DOM_INSTALL_INCLUDEDIR}>)
    target_link_libraries(dom_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    target_compile_definitions(dom_${name} PRIVATE ${ARG_DEFINITIONS})
    dom_set_warnings(dom_${name})
  else()
    add_library(dom_${name} INTERFACE)
    target_include_directories(dom_${name} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                                                     $<INSTALL_INTERFACE:${DOM_INSTALL_INCLUDEDIR}>)
    target_link_libraries(dom_${name} INTERFACE ${ARG_DEPS})
  endif()
  add_library(dom::${name} ALIAS dom_${name})
endfunction()

# Test code is built for debugging, not speed: -Og compiles it in about 60 %
# of -O2's time (measured on the platform, SDK and ad suites), which is most
# of a cold build on two cores; and with line tables only (-g1: backtraces and
# breakpoints keep every file and line, not the locals), which takes another
# 28 % off (the SDK suite: 18-20 s with -g, 13-14 s with -g1). The libraries
# under test keep the build type's optimisation and debug info, so what the
# tests measure and replay is what ships.
function(dom_set_test_code_options target)
  if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
    target_compile_options(${target} PRIVATE -Og -g1)
  endif()
endfunction()

# dom_add_test_suite(<name> [THREADS] [SOURCES files...] [LIBS targets...] [LABELS labels...])
# One GoogleTest program per module, cases discovered one by one. Without
# SOURCES it takes every .cpp of the current folder. THREADS labels the suite
# "threads": only those suites are built and run in the ThreadSanitizer build.
# A suite's sources are compiled as one unit (a unity build, DOM_TEST_UNITY_BUILD):
# GoogleTest's, gMock's and nlohmann-json's headers and the templates they
# instantiate are compiled once per suite instead of once per file, which
# takes the test code's cold build to about 45 % of its time. So names at file
# scope (anonymous namespaces included) must be unique within a suite.
function(dom_add_test_suite name)
  cmake_parse_arguments(ARG "THREADS" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(DOM_THREADS_ONLY AND NOT ARG_THREADS)
    return()
  endif()
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  set(labels ${ARG_LABELS})
  if(ARG_THREADS)
    list(APPEND labels threads)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    DOM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    DOM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  dom_set_warnings(${name})
  dom_set_test_code_options(${name})
  if(DOM_TEST_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  endif()
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(labels)
    list(APPEND properties LABELS "${labels}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()
