#include "vis/sff/sff_read_callback.h"

namespace tamov {

sff_read_callback::~sff_read_callback() = default;

bool sff_read_callback::stopped() const
{
    return false;
}
void sff_read_callback::other_record(int, int, const void*, unsigned int)
{
}
void sff_read_callback::begin_group_64()
{
}
void sff_read_callback::begin_group_65()
{
}
void sff_read_callback::begin_feature(std::uint64_t)
{
}
void sff_read_callback::begin_mesh(std::uint64_t)
{
}
void sff_read_callback::begin_material(std::uint64_t)
{
}
void sff_read_callback::begin_instance(std::uint64_t)
{
}
void sff_read_callback::begin_group_70(std::uint8_t)
{
}
void sff_read_callback::begin_group(std::uint64_t)
{
}
void sff_read_callback::end_group(int, std::uint64_t)
{
}
void sff_read_callback::uint64_7(std::uint64_t)
{
}
void sff_read_callback::positions(const float*, int)
{
}
void sff_read_callback::positions_f64(const double*, int)
{
}
void sff_read_callback::normals(const float*, int)
{
}
void sff_read_callback::texcoords(const float*, int, int)
{
}
void sff_read_callback::colors(const std::uint8_t*, int)
{
}
void sff_read_callback::local_ids(const std::uint32_t*, int)
{
}
void sff_read_callback::indices(const std::uint32_t*, int)
{
}
void sff_read_callback::shader_name(const char*)
{
}
void sff_read_callback::texture_name(const char*)
{
}
void sff_read_callback::bytes_21(const void*, unsigned int)
{
}
void sff_read_callback::bytes_22(const void*, unsigned int)
{
}
void sff_read_callback::uint32_26(std::uint32_t)
{
}
void sff_read_callback::uint32_27(std::uint32_t)
{
}
void sff_read_callback::uint32_8(std::uint32_t)
{
}
void sff_read_callback::instance_name(const char*)
{
}
void sff_read_callback::string_35(const char*)
{
}
void sff_read_callback::material_color(const float*)
{
}
void sff_read_callback::vec4_2(const float*)
{
}
void sff_read_callback::vec4_3(const float*)
{
}
void sff_read_callback::vec4_4(const float*)
{
}
void sff_read_callback::float_5(float)
{
}
void sff_read_callback::matrix(const float*)
{
}
void sff_read_callback::matrix_f64(const double*)
{
}

} // namespace tamov
