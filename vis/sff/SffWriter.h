#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tamov {

/// Writes scene files record by record, for tools, scenario generators and tests: every record kind
/// the reader knows, plus raw bytes for deliberately damaged files. Calls chain. One thread at a time.
class SffWriter {
public:
    enum class Format { Plain, Compressed }; // "SFF0" or "SFZ0"

    // Groups (kind 0). endGroup closes the innermost one.
    SffWriter& beginGroup(std::uint32_t tag, std::uint64_t value = 0);
    SffWriter& endGroup();
    SffWriter& beginFeature(std::uint64_t value) { return beginGroup(66, value); }
    SffWriter& beginMesh() { return beginGroup(67); }
    SffWriter& beginMaterial() { return beginGroup(68); }
    SffWriter& beginInstance() { return beginGroup(69); }
    /// Opens the group whose flag, while non-zero, makes readers ignore texture names.
    SffWriter& beginTextureSwitch(std::uint8_t flag) { return beginGroup(70, flag); }

    // Fixed-size records (kinds 1 to 7).
    SffWriter& floatValue(std::uint32_t tag, float value);
    SffWriter& vec4(std::uint32_t tag, const float* v);
    SffWriter& materialColor(float r, float g, float b, float a);
    /// A column-major 4x4 matrix.
    SffWriter& matrix(const float* m, std::uint32_t tag = 0);
    SffWriter& matrixF64(const double* m, std::uint32_t tag = 0);
    /// Kinds 4 and 5 carry no payload.
    SffWriter& marker(std::uint32_t kind, std::uint32_t tag);
    SffWriter& value64(std::uint32_t tag, std::uint64_t value);

    // Arrays (counts are elements: triples, pairs, colours, values).
    SffWriter& positions(const float* xyz, std::size_t count);
    SffWriter& normals(const float* xyz, std::size_t count);
    SffWriter& positionsF64(const double* xyz, std::size_t count);
    SffWriter& texcoords(const float* uv, std::size_t count, std::uint32_t channel = 0);
    SffWriter& colors(const std::uint8_t* rgba, std::size_t count);
    SffWriter& localIDs(const std::uint32_t* ids, std::size_t count);
    SffWriter& indices(const std::uint32_t* values, std::size_t count);
    /// A packed varint array (kind 41) of any tag.
    SffWriter& packed(std::uint32_t tag, const std::uint32_t* values, std::size_t count);
    SffWriter& bytes(std::uint32_t tag, const void* data, std::size_t length);

    // Text (kind 42).
    SffWriter& text(std::uint32_t tag, const std::string& value);
    SffWriter& textureName(const std::string& name) { return text(32, name); }
    SffWriter& instanceName(const std::string& name) { return text(33, name); }
    SffWriter& shaderName(const std::string& name) { return text(34, name); }

    /// Any record of kind 8 or above with its payload as given.
    SffWriter& record(std::uint32_t kind, std::uint32_t tag, const void* payload, std::size_t length);
    /// Bytes appended unchanged.
    SffWriter& raw(const void* data, std::size_t length);

    /// The records written so far, without magic.
    const std::vector<std::uint8_t>& records() const { return m_records; }
    /// The whole file: magic, then the records plain or as one zlib stream.
    std::vector<std::uint8_t> file(Format format = Format::Plain) const;
    /// Writes file(format) to path; false when the file cannot be written.
    bool save(const std::string& path, Format format = Format::Plain) const;

    /// A zlib stream (RFC 1950) of length bytes.
    static std::vector<std::uint8_t> Compress(const void* data, std::size_t length);
    /// A zlib stream of head followed by unit repeated times, compressed piece by piece at zlib's
    /// level (9 packs best): files that inflate to gigabytes without the gigabytes ever being held.
    static std::vector<std::uint8_t> CompressRepeated(const std::vector<std::uint8_t>& head, const void* unit,
                                                      std::size_t unitLength, std::size_t times, int level = 9);
    static void AppendVar32(std::vector<std::uint8_t>& out, std::uint32_t value);
    static void AppendVar64(std::vector<std::uint8_t>& out, std::uint64_t value);

private:
    void header(std::uint32_t kind, std::uint32_t tag);
    template <typename T>
    void appendLittleEndian(const T* values, std::size_t count);

    std::vector<std::uint8_t> m_records;
};

} // namespace tamov
