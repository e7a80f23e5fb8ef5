#pragma once
// Registers every gameplay behaviour with the component registry under its
// class name, with the fields a scene may set, and GameUI's button methods
// (Play, Retry, Next, Home) for UIButton "onClick" calls.
#include "engine/Scene.h"

void registerGameComponents(engine::ComponentRegistry& registry);
