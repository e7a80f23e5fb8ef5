# Build settings of the project. Everything here is a cache variable, so a
# build folder can be configured once with -D and keeps its choice.

set(DOM_SANITIZE "" CACHE STRING "Sanitizer build: empty, 'address' (ASan+UBSan) or 'thread' (TSan)")
set_property(CACHE DOM_SANITIZE PROPERTY STRINGS "" address thread)

# A TSan build compiles and runs only the test programs labelled "threads".
if(DOM_SANITIZE STREQUAL "thread")
  set(DOM_THREADS_ONLY ON)
else()
  set(DOM_THREADS_ONLY OFF)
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

find_program(DOM_CCACHE ccache)
if(DOM_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${DOM_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${DOM_CCACHE}")
endif()

if(DOM_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(DOM_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT DOM_SANITIZE STREQUAL "")
  message(FATAL_ERROR "DOM_SANITIZE must be empty, 'address' or 'thread', not '${DOM_SANITIZE}'")
endif()
