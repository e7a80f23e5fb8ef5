#pragma once
// The identity of the game that runs on the SDK: set once by the game,
// before VEMUManager::init().
//
//   VEMUGameIdentity identity;
//   identity.appId = "com.example.marbles";   // the package name
//   identity.version = "2.3.0";
//   identity.name = "Marbles";
//   VEMUManager::setGameIdentity(identity);
//   VEMUManager::init();
//
// Each member left empty keeps its default (the app id with one warning
// line, since a game should name itself): the platform's application id
// and version (our build settings DOM_APP_ID and DOM_APP_VERSION on the
// desktop), and for the name the localized text "appname" of the game's
// string table. Where they are used: "package_name" of the configuration
// server's request form (unless the global configuration names
// "base_application_id"), the about panel's name and version, the SDK's
// start line, and the body of the feedback mail handed to the native side.
#include <cstddef>
#include <string>

struct VEMUGameIdentity {
    // The application id (package name): letters, digits, '.', '_' and '-',
    // at most kMaxAppId characters.
    std::string appId;
    // The game's version as players see it: printable text, at most kMaxVersion characters.
    std::string version;
    // The game's name as players see it (UTF-8): no control characters, at
    // most kMaxName bytes.
    std::string name;

    static constexpr std::size_t kMaxAppId = 255;
    static constexpr std::size_t kMaxVersion = 64;
    static constexpr std::size_t kMaxName = 128;
};
