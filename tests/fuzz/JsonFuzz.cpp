// The JSON reader: any bytes parse to a value or an error, and every accessor
// answers on every value.
#include "platform/Json.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const platform::JsonParseResult parsed = platform::parseJson(fuzz::text(data, size));
    if (!parsed.value) return 0;
    const platform::JsonValue& value = *parsed.value;
    (void)platform::jsonValueText(value);
    for (const auto& [key, member] : platform::jsonEntries(value)) {
        (void)platform::jsonText(value, key);
        (void)platform::jsonInt(value, key, -1);
        (void)platform::jsonBool(value, key, false);
        (void)platform::jsonHas(value, key);
        for (const auto& element : platform::jsonArray(value, key)) (void)platform::jsonValueText(element);
        (void)platform::jsonValueText(member);
    }
    return 0;
}
