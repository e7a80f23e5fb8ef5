#pragma once
// The SDK's version: the version of the installed package (find_package's
// DominoesSdk version and the pkg-config file), written into the SDK's start
// line. Major changes break games built on an earlier major version; minor
// ones add to the interface.
#define VEMU_SDK_VERSION_MAJOR 1
#define VEMU_SDK_VERSION_MINOR 0
#define VEMU_SDK_VERSION_PATCH 0
#define VEMU_SDK_VERSION "1.0.0"
