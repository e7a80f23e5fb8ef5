#pragma once
// The plain lines that gameplay writes to the engine's log ("GameComplete",
// the exit count, "True"/"False", "GameOver"), and its warnings. Main thread.
#include <string_view>

namespace gamelog {

void line(std::string_view text);
void warning(std::string_view text);
// Booleans as the log reads them: "True" / "False".
inline const char* boolText(bool value) { return value ? "True" : "False"; }

}  // namespace gamelog
