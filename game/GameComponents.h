#pragma once
// Registers every gameplay behaviour with the component registry under its
// class name, with the fields a scene may set, and GameUI's button methods
// (Play, Retry, Next, Home, About) for UIButton "onClick" calls, and the
// SDK's components (VemuAbout, VemuShare) with them.
#include "engine/Scene.h"

void registerGameComponents(engine::ComponentRegistry& registry);
