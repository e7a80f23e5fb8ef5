#pragma once
// --autoplay N: plays N levels from the level the start scene opens, as a
// player would: Play when the title shows, the stored solution as a drag,
// release; Next after a win, Retry after a loss (at most 3 tries per level;
// after the third loss it goes on to the next level without storing it).
// Writes one line per level, "level <n>: won|lost in <s> s" (game seconds
// over all tries), and last "<won> won, <lost> lost". A level's line comes
// once its end is handled: a win's after the frame of Next, when the stored
// level is durable, so a killed run never reported a win it did not keep.
// Stops early after the
// last level, when the frame budget runs out or the app quits. With
// `missLevel` the first try at that level aims with its stored losing aim, so
// a run can hold a loss (and its retry) where a test wants one.
#include <ostream>

#include "app/Runner.h"

struct AutoplaySummary {
    int won = 0;
    int lost = 0;
};

// `runner` has just loaded the start scene. frameBudget < 0: no limit.
AutoplaySummary autoplay(Runner& runner, int levels, long frameBudget, std::ostream& out, int missLevel = 0);
