/*
 * Default bodies for every event of the callback base class, so a subclass overrides only the
 * records it cares about. stopped() returns false, so a parse is never refused. Each event,
 * including otherRecord, ignores its arguments and does nothing.
 */
#include "vis/sff/SffRecordCallback.h"

namespace tamov {

SffRecordCallback::~SffRecordCallback() = default;

// The reader asks this after every record. A callback that does not override it lets every file
// run to its end.
bool SffRecordCallback::stopped() const
{
    return false;
}
// Records with no event of their own land here and are dropped by default. The data pointer is
// only valid for the length given and during the call.
void SffRecordCallback::otherRecord(int, int, const void*, unsigned int)
{
}
void SffRecordCallback::beginGroupTag64()
{
}
void SffRecordCallback::beginGroupTag65()
{
}
void SffRecordCallback::beginFeature(std::uint64_t)
{
}
void SffRecordCallback::beginMesh(std::uint64_t)
{
}
void SffRecordCallback::beginMaterial(std::uint64_t)
{
}
void SffRecordCallback::beginInstance(std::uint64_t)
{
}
void SffRecordCallback::beginGroupTag70(std::uint8_t)
{
}
void SffRecordCallback::beginGroup(std::uint64_t)
{
}
void SffRecordCallback::endGroup(int, std::uint64_t)
{
}
void SffRecordCallback::uint64Tag7(std::uint64_t)
{
}
void SffRecordCallback::positions(const float*, int)
{
}
void SffRecordCallback::positionsF64(const double*, int)
{
}
void SffRecordCallback::normals(const float*, int)
{
}
void SffRecordCallback::texcoords(const float*, int, int)
{
}
void SffRecordCallback::colors(const std::uint8_t*, int)
{
}
void SffRecordCallback::localIds(const std::uint32_t*, int)
{
}
void SffRecordCallback::indices(const std::uint32_t*, int)
{
}
void SffRecordCallback::shaderName(const char*)
{
}
void SffRecordCallback::textureName(const char*)
{
}
void SffRecordCallback::bytesTag21(const void*, unsigned int)
{
}
void SffRecordCallback::bytesTag22(const void*, unsigned int)
{
}
void SffRecordCallback::uint32Tag26(std::uint32_t)
{
}
void SffRecordCallback::uint32Tag27(std::uint32_t)
{
}
void SffRecordCallback::uint32Tag8(std::uint32_t)
{
}
void SffRecordCallback::instanceName(const char*)
{
}
void SffRecordCallback::stringTag35(const char*)
{
}
void SffRecordCallback::materialColor(const float*)
{
}
void SffRecordCallback::vec4Tag2(const float*)
{
}
void SffRecordCallback::vec4Tag3(const float*)
{
}
void SffRecordCallback::vec4Tag4(const float*)
{
}
void SffRecordCallback::floatTag5(float)
{
}
void SffRecordCallback::matrix(const float*)
{
}
void SffRecordCallback::matrixF64(const double*)
{
}

} // namespace tamov
