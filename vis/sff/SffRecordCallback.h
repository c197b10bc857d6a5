#pragma once

#include <cstdint>

namespace tamov {

/// Receives the records of a scene file as the reader meets them; every event does nothing unless
/// overridden. Pointers are valid only during the call; arrays are aligned for their element type.
/// Called on the thread that runs the reader.
class SffRecordCallback {
public:
    virtual ~SffRecordCallback();

    /// Asked after every record: true ends the parse as failed (the callback refuses the file).
    virtual bool stopped() const;

    /// Any record without an event of its own (kind 7 passes its 8-byte value, kinds 4 and 5 nothing).
    virtual void otherRecord(int kind, int tag, const void* data, unsigned int length);
    virtual void beginGroupTag64();
    virtual void beginGroupTag65();
    virtual void beginFeature(std::uint64_t value);
    virtual void beginMesh(std::uint64_t value);
    virtual void beginMaterial(std::uint64_t value);
    virtual void beginInstance(std::uint64_t value);
    virtual void beginGroupTag70(std::uint8_t flag);
    virtual void beginGroup(std::uint64_t value);
    virtual void endGroup(int tag, std::uint64_t value);
    virtual void uint64Tag7(std::uint64_t value);
    virtual void positions(const float* xyz, int count);
    virtual void positionsF64(const double* xyz, int count);
    virtual void normals(const float* xyz, int count);
    virtual void texcoords(const float* uv, int count, int channel);
    virtual void colors(const std::uint8_t* rgba, int count);
    virtual void localIds(const std::uint32_t* ids, int count);
    virtual void indices(const std::uint32_t* values, int count);
    virtual void shaderName(const char* text);
    virtual void textureName(const char* text);
    virtual void bytesTag21(const void* data, unsigned int length);
    virtual void bytesTag22(const void* data, unsigned int length);
    virtual void uint32Tag26(std::uint32_t value);
    virtual void uint32Tag27(std::uint32_t value);
    virtual void uint32Tag8(std::uint32_t value);
    virtual void instanceName(const char* text);
    virtual void stringTag35(const char* text);
    virtual void materialColor(const float* rgba);
    virtual void vec4Tag2(const float* v);
    virtual void vec4Tag3(const float* v);
    virtual void vec4Tag4(const float* v);
    virtual void floatTag5(float value);
    virtual void matrix(const float* m);
    virtual void matrixF64(const double* m);
};

} // namespace tamov
