// The --script reader: any text is a script or one error naming its line.
#include "app/ScriptRunner.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Script script;
    (void)script.parse(fuzz::text(data, size));
    return 0;
}
