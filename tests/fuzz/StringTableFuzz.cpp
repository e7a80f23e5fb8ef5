// The string tables: the input is the game's table ("localizations/string"),
// read beside an SDK table of the same text, in English (first byte even) or
// Chinese (odd); every id it defines is looked up.
#include "sdk/VEMULocalization.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string table = fuzz::text(data + 1, size - 1);
    auto files = std::make_unique<fuzz::MemoryFiles>();
    files->resources[VEMULocalization::TABLE_GAME] = table;
    files->resources[VEMULocalization::TABLE_SDK] = table;
    fuzz::Services services(std::move(files), (data[0] & 1) ? "zh" : "en");
    VEMULocalization::init();
    if (VEMULocalization::m_stringData) {
        for (const auto& [id, fields] : *VEMULocalization::m_stringData) {
            (void)VEMULocalization::getString(id);
            (void)VEMULocalization::getDefault(id, fields);
        }
    }
    (void)VEMULocalization::getString("no such id");
    VEMULocalization::resetForTests();
    return 0;
}
