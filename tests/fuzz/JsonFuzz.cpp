// The JSON reader: any bytes parse to a value or an error, and every accessor
// answers on every value.
#include "platform/Json.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::text(data, size);
    (void)platform::jsonTextProblem(text);
    const platform::JsonParseResult parsed = platform::parseJson(text);
    if (!parsed.value) return 0;
    const platform::JsonValue& value = *parsed.value;
    (void)platform::jsonValueText(value);
    (void)platform::jsonDump(value);
    for (const auto& [key, member] : platform::jsonEntries(value)) {
        (void)platform::jsonText(value, key);
        (void)platform::jsonInt(value, key);
        (void)platform::jsonInt32(value, key);
        (void)platform::jsonBool(value, key);
        (void)platform::jsonHas(value, key);
        for (const auto& element : platform::jsonArray(value, key)) (void)platform::jsonValueText(element);
        (void)platform::jsonValueText(member);
    }
    return 0;
}
