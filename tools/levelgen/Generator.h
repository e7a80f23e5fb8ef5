#pragma once
// The level descriptions (LevelDesign.h): the difficulty curve and the
// seeded layouts.
#include "tools/levelgen/LevelDesign.h"
