# `cmake --install`: the game and the SDK package.
#
#   bin/dominoes                                   the game (finds ../share/dominoes/assets)
#   lib/dominoes/libdominoes-window.so             its window module (opened only for a window)
#   share/dominoes/assets/                         its scenes, configurations, strings, sounds
#   share/applications/dominoes.desktop, share/icons/hicolor/scalable/apps/dominoes.svg
#   lib/libdom_{platform,engine_core,engine,sdk}.a the SDK: platform + engine + SDK, no window
#   include/dominoes-sdk/{platform,engine,sdk}/    their headers
#   share/dominoes-sdk/resources/                  the SDK's string table, for a game's resources
#   share/doc/dominoes-sdk/                        docs/sdk-guide.md and the format pages it cites
#   lib/cmake/DominoesSdk/                         find_package(DominoesSdk CONFIG) -> DominoesSdk::sdk
#   lib/pkgconfig/dominoes-sdk.pc                  the same for pkg-config
include(CMakePackageConfigHelpers)

set(DOM_SDK_TARGETS dom_platform dom_engine_core dom_engine dom_sdk)
set_target_properties(dom_platform PROPERTIES EXPORT_NAME platform)
set_target_properties(dom_engine_core PROPERTIES EXPORT_NAME engine_core)
set_target_properties(dom_engine PROPERTIES EXPORT_NAME engine)
set_target_properties(dom_sdk PROPERTIES EXPORT_NAME sdk)

install(TARGETS ${DOM_SDK_TARGETS} EXPORT DominoesSdkTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT sdk)
foreach(layer platform engine sdk)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${layer}/ DESTINATION ${DOM_INSTALL_INCLUDEDIR}/${layer}
    COMPONENT sdk FILES_MATCHING PATTERN "*.h")
endforeach()

set(DOM_SDK_RESOURCES ${CMAKE_INSTALL_DATADIR}/dominoes-sdk/resources)
install(FILES ${PROJECT_SOURCE_DIR}/assets/resources/localizations/vemustring.txt
  DESTINATION ${DOM_SDK_RESOURCES}/localizations COMPONENT sdk)

# The guide and the pages it cites (tests/package/guide_test.py checks that
# every page it names is here).
install(FILES
  ${PROJECT_SOURCE_DIR}/docs/sdk-guide.md ${PROJECT_SOURCE_DIR}/docs/sdk-config.md ${PROJECT_SOURCE_DIR}/docs/ads.md
  ${PROJECT_SOURCE_DIR}/docs/remote-config.md ${PROJECT_SOURCE_DIR}/docs/level-policy.md
  ${PROJECT_SOURCE_DIR}/docs/events.md ${PROJECT_SOURCE_DIR}/docs/preferences.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/dominoes-sdk COMPONENT sdk)

set(DOM_SDK_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/DominoesSdk)
install(EXPORT DominoesSdkTargets NAMESPACE DominoesSdk:: DESTINATION ${DOM_SDK_CMAKEDIR} COMPONENT sdk)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/DominoesSdkConfig.cmake.in
  ${PROJECT_BINARY_DIR}/DominoesSdkConfig.cmake INSTALL_DESTINATION ${DOM_SDK_CMAKEDIR}
  PATH_VARS DOM_SDK_RESOURCES)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/DominoesSdkConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/DominoesSdkConfig.cmake ${PROJECT_BINARY_DIR}/DominoesSdkConfigVersion.cmake
  DESTINATION ${DOM_SDK_CMAKEDIR} COMPONENT sdk)

# The .pc file finds its prefix from its own place, so a moved prefix works.
file(RELATIVE_PATH DOM_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
configure_file(${PROJECT_SOURCE_DIR}/cmake/dominoes-sdk.pc.in ${PROJECT_BINARY_DIR}/dominoes-sdk.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dominoes-sdk.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT sdk)

# The game: every program target of the app that this build has.
foreach(program dominoes)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
  endif()
endforeach()
# The window module, where the program looks for it beside its own prefix
# (app/WindowLoader.cpp: <bin>/../lib/dominoes, a literal "lib").
if(TARGET dominoes_window)
  install(TARGETS dominoes_window LIBRARY DESTINATION lib/dominoes COMPONENT game)
endif()
if(TARGET dominoes)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/dominoes/assets COMPONENT game)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/dominoes.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/dominoes.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT game)
endif()
