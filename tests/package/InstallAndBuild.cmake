# cmake -DBINARY_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX=... [-DLAUNCHER=...] -P InstallAndBuild.cmake
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()
function(expect_file path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run("install" ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix})
foreach(f bin/dominoes lib/dominoes/libdominoes-window.so share/dominoes/assets/scenes/build.json share/dominoes/assets/streaming/gbcfg.json
          share/applications/dominoes.desktop share/icons/hicolor/scalable/apps/dominoes.svg
          lib/cmake/DominoesSdk/DominoesSdkConfig.cmake lib/pkgconfig/dominoes-sdk.pc
          include/dominoes-sdk/sdk/VEMUManager.h include/dominoes-sdk/engine/World.h
          share/dominoes-sdk/resources/localizations/vemustring.txt)
  expect_file(${prefix}/${f})
endforeach()
# The SDK package carries no window library.
file(GLOB targets ${prefix}/lib/cmake/DominoesSdk/DominoesSdkTargets*.cmake)
foreach(t ${targets})
  file(READ ${t} text)
  if(text MATCHES "SDL|imgui|IMGUI|OpenGL|frontend|dom_game")
    message(FATAL_ERROR "${t} names a window or game library: ${CMAKE_MATCH_0}")
  endif()
endforeach()

# A moved copy runs with its own assets: the marker put into the moved copy's
# configuration shows in the run's log.
set(moved ${WORK_DIR}/moved)
file(RENAME ${prefix} ${moved})
set(gbcfg ${moved}/share/dominoes/assets/streaming/gbcfg.json)
file(READ ${gbcfg} doc)
string(JSON doc SET "${doc}" "installedCopyMarker" "\"from-the-moved-prefix\"")
file(WRITE ${gbcfg} "${doc}")
run("the moved game" ${moved}/bin/dominoes --headless --frames 30 --data-dir ${WORK_DIR}/game-data
    --events-out ${WORK_DIR}/events.jsonl)
file(READ ${WORK_DIR}/events.jsonl events)
if(NOT events MATCHES "from-the-moved-prefix" OR NOT events MATCHES "\"kind\":\"scene\",\"buildIndex\":1")
  message(FATAL_ERROR "the moved game did not play from its own assets:\n${events}")
endif()

# The example through find_package(DominoesSdk CONFIG).
set(example ${WORK_DIR}/sdk-minimal)
run("configure the example" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/sdk-minimal -B ${example} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${moved} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo)
run("build the example" ${CMAKE_COMMAND} --build ${example})
run("run the example" ${example}/sdk-minimal --data ${WORK_DIR}/example-data)
set(expected "sdk-minimal: Minimal, [0-9]+ native calls, feedback mailed, shared, level 1 reported, interstitial shown")
if(NOT out MATCHES "${expected}")
  message(FATAL_ERROR "the example said: ${out}")
endif()

# The same program through pkg-config.
set(ENV{PKG_CONFIG_PATH} ${moved}/lib/pkgconfig)
run("pkg-config" pkg-config --cflags --libs dominoes-sdk)
separate_arguments(flags UNIX_COMMAND "${out}")
run("build the example with pkg-config" ${LAUNCHER} ${CXX} -std=c++20 -O1
    "-DMINIMAL_ASSETS=\"${example}/assets\"" ${SOURCE_DIR}/examples/sdk-minimal/main.cpp ${flags}
    -o ${WORK_DIR}/sdk-minimal-pc)
run("run the pkg-config example" ${WORK_DIR}/sdk-minimal-pc --data ${WORK_DIR}/example-data-pc)
if(NOT out MATCHES "${expected}")
  message(FATAL_ERROR "the pkg-config example said: ${out}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
