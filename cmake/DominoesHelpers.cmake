# Helper functions shared by every layer.

include(GNUInstallDirs)
# Where an installed SDK keeps its headers (rooted like the repository:
# "sdk/VEMUManager.h", "engine/World.h").
set(DOM_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/dominoes-sdk)

# Our own code builds warning-clean; dependency headers come in as system
# headers, so their warnings never stop the build.
# The fuzz build (clang) shows its warnings without stopping: the gate is gcc's.
function(dom_set_warnings target)
  if(DOM_FUZZ)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  endif()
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

# dom_add_layer(<name> [NO_RECURSE] [DEPS <targets...>] [PRIVATE_DEPS <targets...>] [DEFINITIONS <defs...>])
# One static library per layer, from every .cpp under the current folder,
# named dom_<name> with the alias dom::<name>. Include paths are rooted at
# the repository, so code includes "engine/GameObject.h" and the like.
function(dom_add_layer name)
  cmake_parse_arguments(ARG "NO_RECURSE" "" "DEPS;PRIVATE_DEPS;DEFINITIONS" ${ARGN})
  if(ARG_NO_RECURSE)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  # web/ folders hold the browser build's counterparts (web/CMakeLists.txt).
  list(FILTER sources EXCLUDE REGEX "/web/")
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

# dom_add_test_suite(<name> [THREADS] [SOURCES files...] [LIBS targets...] [LABELS labels...])
# One GoogleTest program per module, cases discovered one by one. Without
# SOURCES it takes every .cpp of the current folder. THREADS labels the suite
# "threads": only those suites are built and run in the ThreadSanitizer build.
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
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(labels)
    list(APPEND properties LABELS "${labels}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()
