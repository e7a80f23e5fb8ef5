/*
 * Passes gameplay's messages on to the platform's log service, fetched on each call.
 */
#include "game/GameLog.h"

#include "platform/Services.h"

namespace gamelog {

void line(std::string_view text) { platform::Services::log().ordinary(text); }

void warning(std::string_view text) { platform::Services::log().warning(text); }

}  // namespace gamelog
