#pragma once

#include <cstddef>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tamov {

/// A JSON value with value semantics. A fresh node is Null and takes its kind from the first
/// operation that needs one (even a read through a constant reference); once it has a kind it
/// keeps it. Look-ups never fail: what is not there is the shared null node, which nothing changes.
/// No locking: one tree per thread at a time; the shared null node may be used from any thread.
class JsonNode {
public:
    // Scoped, because Null() names the shared null node.
    enum class NodeType : int { Null = 0, Primitive = 1, Complex = 2, Array = 3 };

    struct Value {
        enum Type : int { None = 0, Boolean = 1, Numeric = 2, String = 3 };
        mutable Type type = None;
        union {
            bool boolean;
            double number;
        };
        std::string string;
        Value() : number(0.0) {}
    };

    using Members = std::map<std::string, JsonNode>;
    using const_iterator = Members::const_iterator;

    JsonNode();
    JsonNode(const JsonNode& other);
    JsonNode& operator=(const JsonNode& other);
    JsonNode(JsonNode&& other) noexcept;
    JsonNode& operator=(JsonNode&& other) noexcept;
    ~JsonNode();

    NodeType nodeType() const { return m_type; }
    bool isValid() const { return m_type != NodeType::Null; }
    bool isPrimitiveType() const { return m_type == NodeType::Primitive; }
    bool isComplexType() const { return m_type == NodeType::Complex; }
    bool isArrayType() const { return m_type == NodeType::Array; }
    bool isBooleanValue() const { return m_value.type == Value::Boolean; }
    bool isNumericValue() const { return m_value.type == Value::Numeric; }
    bool isStringValue() const { return m_value.type == Value::String; }

    JsonNode& operator=(bool value);
    JsonNode& operator=(int value);
    JsonNode& operator=(unsigned int value);
    JsonNode& operator=(float value);
    JsonNode& operator=(double value);
    JsonNode& operator=(const char* value);

    operator bool() const;
    operator double() const;
    operator float() const;
    operator int() const;
    operator unsigned int() const;
    operator unsigned long long() const;
    operator const char*() const;

    /// Elements of an Array, members of a Complex node, 0 otherwise.
    unsigned int size() const;
    /// True only for a Complex node with that member; never changes the node.
    bool contains(const char* name) const;

    const JsonNode& operator[](const char* name) const;
    JsonNode& operator[](const char* name);
    const JsonNode& operator[](unsigned int index) const;
    const JsonNode& operator[](int index) const;
    JsonNode& operator[](unsigned int index);
    JsonNode& operator[](int index);
    /// A new Null element at the end of an Array (or of a Null node, which becomes one).
    JsonNode& append();

    /// Members in name order; empty for anything but a Complex (or Null, which becomes Complex) node.
    const_iterator begin() const;
    const_iterator end() const;

    /// The shared, always-Null node.
    static const JsonNode& Null();

    /// Parses the whole stream; a Null node (and one message on standard error) when it is not
    /// an acceptable JSON text.
    static JsonNode Read(std::istream& in);
    /// Writes the subtree in the fixed indented layout, without a final line end.
    void write(std::ostream& out) const;

private:
    class Reader;
    class Writer;
    // Members of a Complex node, elements of an Array node: allocated for containers only, so a
    // leaf stays small.
    struct Children;

    void makePrimitive(Value::Type type) const;
    void makeComplex() const;
    void makeArray() const;
    bool isSharedNull() const;
    bool hasChildren() const;
    Children& children();
    JsonNode& member(const char* name, std::size_t length);
    void assignString(const char* text, std::size_t length);
    void copyChildren(const JsonNode& source);
    void releaseChildren() noexcept;
    void swapContents(JsonNode& other) noexcept;

    mutable NodeType m_type = NodeType::Null;
    // Mutable because a constant conversion may fix the value type and its initial value.
    mutable Value m_value;
    std::unique_ptr<Children> m_children;
};

} // namespace tamov
