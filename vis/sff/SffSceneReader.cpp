#include "vis/sff/SffSceneReader.h"

#include "vis/sff/SffReadCallback.h"
#include "vis/sff/sff_buff_is.h"
#include "vis/sff/sff_reader.h"

namespace tamov {

SffReadResult ReadSceneFile(const void* data, unsigned int size, SceneData& scene, const SffLimits& limits)
{
    SffReadCallback builder(&scene);
    builder.setMemoryLimit(limits.sceneBytes);
    sff_buff_is stream(data, size);
    sff_reader reader(&stream);
    reader.setInflatedLimit(limits.inflatedBytes);
    const bool ok = reader.parse(builder);
    builder.finish();
    if (reader.inflatedTooLarge() || builder.overBudget())
        return SffReadResult::TooLarge;
    return ok ? SffReadResult::Read : SffReadResult::Damaged;
}

} // namespace tamov
