/*
 * Holds the networks' controller families in one table, built on first use, and finds one by its
 * exact source key, giving null when none matches.
 */
#include "sdk/advertisement/AdvertControllerFamily.h"

#include <array>

std::span<const AdvertControllerFamily* const> advertControllerFamilies() {
    static const std::array<const AdvertControllerFamily*, 3> families = {
        &topOnControllerFamily(), &admobControllerFamily(), &unityControllerFamily()};
    return families;
}

const AdvertControllerFamily* findAdvertControllerFamily(const std::string& source) {
    for (const AdvertControllerFamily* f : advertControllerFamilies())
        if (source == f->source) return f;
    return nullptr;
}
