#pragma once
// Internal to core/scenario: checked access to scenario records. Not part of the library's public
// interface. Scenario files are untrusted, so every value is read only when it has the expected
// JSON kind, and every number is converted without undefined behaviour (NaN, infinities and values
// beyond the target range). Readers never change the tree: a constant look-up on a Null member
// would otherwise turn it into an object and change what is written back.

#include "core/json/JsonNode.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <streambuf>

namespace tamov {
namespace scenario_json {

/// The member name of an object, or null when the node is not an object or has no such member.
inline const JsonNode* member(const JsonNode& object, const char* name)
{
    if (!object.isComplexType() || !object.contains(name))
        return nullptr;
    return &object[name];
}

/// Element index of an array, or null when the node is not an array or is too short.
inline const JsonNode* element(const JsonNode& array, unsigned int index)
{
    if (!array.isArrayType() || index >= array.size())
        return nullptr;
    return &array[index];
}

inline bool isNumber(const JsonNode* node)
{
    return node && node->isPrimitiveType() && node->isNumericValue();
}

/// A finite number, or fallback.
inline double doubleOr(const JsonNode* node, double fallback)
{
    if (!isNumber(node))
        return fallback;
    const double value = static_cast<double>(*node);
    return std::isfinite(value) ? value : fallback;
}

/// A number that is finite as a float, or fallback.
inline float floatOr(const JsonNode* node, float fallback)
{
    const double value = doubleOr(node, std::numeric_limits<double>::quiet_NaN());
    // Converting a double beyond the float range is undefined; files may hold 1e300.
    if (!(std::fabs(value) <= static_cast<double>(FLT_MAX)))
        return fallback;
    return static_cast<float>(value);
}

/// value truncated toward zero to 64 bits, saturating; NaN gives 0.
inline std::int64_t toInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775808.0) // 2^63
        return std::numeric_limits<std::int64_t>::max();
    if (value < -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

/// A number truncated toward zero to 64 bits (saturating), or fallback when it is no number.
inline std::int64_t int64Or(const JsonNode* node, std::int64_t fallback)
{
    if (!isNumber(node))
        return fallback;
    return toInt64(static_cast<double>(*node));
}

/// A number truncated toward zero and limited to the int range, or fallback.
inline int intOr(const JsonNode* node, int fallback)
{
    if (!isNumber(node))
        return fallback;
    const std::int64_t value = toInt64(static_cast<double>(*node));
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

/// The low 32 bits of the number truncated toward zero to 64 bits (so -1 is 0xFFFFFFFF), or fallback.
inline std::uint32_t low32Or(const JsonNode* node, std::uint32_t fallback)
{
    if (!isNumber(node))
        return fallback;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(toInt64(static_cast<double>(*node))));
}

inline bool boolOr(const JsonNode* node, bool fallback)
{
    if (!node || !node->isPrimitiveType() || !node->isBooleanValue())
        return fallback;
    return static_cast<bool>(*node);
}

inline const char* stringOr(const JsonNode* node, const char* fallback)
{
    if (!node || !node->isPrimitiveType() || !node->isStringValue())
        return fallback;
    return static_cast<const char*>(*node);
}

// Writers. A member of the wrong kind is replaced: assigning a number to a string node would
// otherwise keep the string and silently drop the value. The shared null node (what a look-up on
// an array or a value yields) is never written to.

inline bool isSharedNull(const JsonNode& node)
{
    return &node == &JsonNode::Null();
}

/// parent[name] as an object to write into, replacing a non-object; null when parent holds no members.
inline JsonNode* objectMember(JsonNode& parent, const char* name)
{
    JsonNode& node = parent[name];
    if (isSharedNull(node))
        return nullptr;
    if (!node.isComplexType())
        node = JsonNode();
    return &node;
}

/// parent[name] as an array to append to, replacing a non-array; null when parent holds no members.
inline JsonNode* arrayMember(JsonNode& parent, const char* name)
{
    JsonNode& node = parent[name];
    if (isSharedNull(node))
        return nullptr;
    if (!node.isArrayType())
        node = JsonNode();
    return &node;
}

/// The node as a fresh leaf of the given value kind; null for the shared null node.
inline JsonNode* leaf(JsonNode& node, bool keep)
{
    if (isSharedNull(node))
        return nullptr;
    if (!keep)
        node = JsonNode();
    return &node;
}

inline void setNumber(JsonNode& node, double value)
{
    if (JsonNode* target = leaf(node, node.isPrimitiveType() && node.isNumericValue()))
        *target = value;
}

inline void setNumber(JsonNode& parent, const char* name, double value)
{
    setNumber(parent[name], value);
}

inline void setBool(JsonNode& parent, const char* name, bool value)
{
    JsonNode& node = parent[name];
    if (JsonNode* target = leaf(node, node.isPrimitiveType() && node.isBooleanValue()))
        *target = value;
}

/// A null value is stored as the empty string.
inline void setString(JsonNode& parent, const char* name, const char* value)
{
    JsonNode& node = parent[name];
    if (JsonNode* target = leaf(node, node.isPrimitiveType() && node.isStringValue()))
        *target = value ? value : "";
}

/// Sets "X" and "Y" (and "Z" for three values) in parent[name].
inline void setXY(JsonNode& parent, const char* name, float x, float y)
{
    if (JsonNode* object = objectMember(parent, name)) {
        setNumber(*object, "X", x);
        setNumber(*object, "Y", y);
    }
}

inline void setXYZ(JsonNode& parent, const char* name, float x, float y, float z)
{
    if (JsonNode* object = objectMember(parent, name)) {
        setNumber(*object, "X", x);
        setNumber(*object, "Y", y);
        setNumber(*object, "Z", z);
    }
}

/// Makes a Null node an empty array without adding an element.
inline void makeEmptyArray(const JsonNode& node)
{
    // A constant index look-up fixes a Null node as an array and inserts nothing.
    (void)node[0u];
}

/// Reads bytes in place, without copying them; the bytes must outlive the stream.
class MemoryBuffer : public std::streambuf {
public:
    MemoryBuffer(const char* data, std::size_t length)
    {
        char* begin = const_cast<char*>(data); // only ever read through the get area
        if (!begin)
            length = 0;
        setg(begin, begin, begin + length);
    }
};

} // namespace scenario_json
} // namespace tamov
