/*
 * Runs one scene file through the reader into scene, with both limits applied. The outcome is
 * mapped to Read, Damaged or TooLarge.
 */
#include "vis/sff/SffSceneReader.h"

#include "vis/sff/SffBufferStream.h"
#include "vis/sff/SffReadCallback.h"
#include "vis/sff/SffReader.h"

namespace tamov {

SffReadResult readSceneFile(const void* data, unsigned int size, SceneData& scene, const SffLimits& limits)
{
    SffReadCallback builder(&scene);
    builder.setMemoryLimit(limits.sceneBytes);
    SffBufferStream stream(data, size);
    SffReader reader(&stream);
    reader.setInflatedLimit(limits.inflatedBytes);
    const bool ok = reader.parse(builder);
    // Called whatever parse returned, so the scene is completed from what was read before
    // overBudget is checked.
    builder.finish();
    // A limit breach is checked before ok, so a parse that failed because of a limit reports
    // TooLarge, not Damaged.
    if (reader.inflatedTooLarge() || builder.overBudget())
        return SffReadResult::TooLarge;
    return ok ? SffReadResult::Read : SffReadResult::Damaged;
}

} // namespace tamov
