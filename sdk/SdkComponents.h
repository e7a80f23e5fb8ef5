#pragma once
// Registers the SDK's scene components ("VemuAbout", "VemuShare") with their
// scene fields and button methods, so scene files can hold them.
#include "engine/Scene.h"

void registerSdkComponents(engine::ComponentRegistry& registry);
