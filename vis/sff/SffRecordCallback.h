#pragma once

#include <cstdint>

namespace tamov {

/// Receives the records of a scene file as the reader meets them; every event does nothing unless
/// overridden. Pointers are valid only during the call; arrays are aligned for their element type.
/// Called on the thread that runs the reader.
class sff_read_callback {
public:
    virtual ~sff_read_callback();

    /// Asked after every record: true ends the parse as failed (the callback refuses the file).
    virtual bool stopped() const;

    /// Any record without an event of its own (kind 7 passes its 8-byte value, kinds 4 and 5 nothing).
    virtual void other_record(int kind, int tag, const void* data, unsigned int length);
    virtual void begin_group_64();
    virtual void begin_group_65();
    virtual void begin_feature(std::uint64_t value);
    virtual void begin_mesh(std::uint64_t value);
    virtual void begin_material(std::uint64_t value);
    virtual void begin_instance(std::uint64_t value);
    virtual void begin_group_70(std::uint8_t flag);
    virtual void begin_group(std::uint64_t value);
    virtual void end_group(int tag, std::uint64_t value);
    virtual void uint64_7(std::uint64_t value);
    virtual void positions(const float* xyz, int count);
    virtual void positions_f64(const double* xyz, int count);
    virtual void normals(const float* xyz, int count);
    virtual void texcoords(const float* uv, int count, int channel);
    virtual void colors(const std::uint8_t* rgba, int count);
    virtual void local_ids(const std::uint32_t* ids, int count);
    virtual void indices(const std::uint32_t* values, int count);
    virtual void shader_name(const char* text);
    virtual void texture_name(const char* text);
    virtual void bytes_21(const void* data, unsigned int length);
    virtual void bytes_22(const void* data, unsigned int length);
    virtual void uint32_26(std::uint32_t value);
    virtual void uint32_27(std::uint32_t value);
    virtual void uint32_8(std::uint32_t value);
    virtual void instance_name(const char* text);
    virtual void string_35(const char* text);
    virtual void material_color(const float* rgba);
    virtual void vec4_2(const float* v);
    virtual void vec4_3(const float* v);
    virtual void vec4_4(const float* v);
    virtual void float_5(float value);
    virtual void matrix(const float* m);
    virtual void matrix_f64(const double* m);
};

} // namespace tamov
