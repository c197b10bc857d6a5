// Annotation files come from the scenario's server: any bytes must give a list (maybe empty) without
// reading outside them.
#include "vis/annotation/Annotation.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<tamov::Annotation> list;
    tamov::Annotation::ReadFile(reinterpret_cast<const char*>(data), size, list);
    // Reads every record back, so that one built from freed or uninitialised bytes shows.
    static volatile std::size_t sink = 0;
    for (const tamov::Annotation& a : list)
        sink = sink + a.content.size() + static_cast<std::size_t>(a.feature.featureID) +
               static_cast<std::size_t>(a.proximity > 0.0f) + static_cast<std::size_t>(a.position.x > 0.0f);
    return 0;
}
