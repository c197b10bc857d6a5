#include "core/json/JsonNode.h"

#include "core/json/JsonTokenizer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <utility>

namespace tamov {

namespace {

// Internal, so that the frequent checks against it compile to a plain comparison.
const JsonNode& nullNode()
{
    static const JsonNode node;
    return node;
}

// Look-ups hand out the shared null node through non-constant references too; every path that
// could change a node checks for it first, so nothing ever writes to it.
JsonNode& sharedNull()
{
    return const_cast<JsonNode&>(nullNode());
}

// Truncation toward zero that saturates instead of being undefined for NaN and out-of-range values.
template <typename Integer>
Integer truncate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<Integer>::min()))
        return std::numeric_limits<Integer>::min();
    // 2^digits is exact as a double, unlike the largest value of 64 bits.
    if (value >= -static_cast<double>(std::numeric_limits<Integer>::min()))
        return std::numeric_limits<Integer>::max();
    return static_cast<Integer>(value);
}

// The boolean and the number share their storage: copied as bytes, whichever of the two is held.
void copyScalar(JsonNode::Value& to, const JsonNode::Value& from)
{
    std::memcpy(&to.number, &from.number, sizeof to.number);
}

void setStreamState(std::istream& in, std::ios_base::iostate state)
{
    try {
        in.setstate(state);
    } catch (...) {
        // The caller asked for exceptions; the state is set all the same.
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction, copy and destruction

struct JsonNode::Children {
    Members members;
    std::vector<JsonNode> elements;
};

namespace {

// What begin() and end() of a node without members walk over.
const JsonNode::Members& noMembers()
{
    static const JsonNode::Members members;
    return members;
}

} // namespace

JsonNode::JsonNode() = default;

JsonNode::JsonNode(const JsonNode& other) : m_type(other.m_type), m_value(other.m_value)
{
    if (other.hasChildren())
        copyChildren(other);
}

// Writes to the source only what changes, so that moving from an empty node (the shared null
// node above all) writes nothing.
JsonNode::JsonNode(JsonNode&& other) noexcept : m_type(other.m_type)
{
    m_value.type = other.m_value.type;
    copyScalar(m_value, other.m_value);
    if (!other.m_value.string.empty())
        m_value.string.swap(other.m_value.string);
    if (other.m_children)
        m_children = std::move(other.m_children);
    if (other.m_type != NodeType::Null)
        other.m_type = NodeType::Null;
    if (other.m_value.type != Value::None) {
        other.m_value.type = Value::None;
        other.m_value.number = 0.0;
    }
}

JsonNode& JsonNode::operator=(const JsonNode& other)
{
    if (this == &other || isSharedNull())
        return *this;
    JsonNode copy(other); // other may live inside this tree
    swapContents(copy);
    return *this;
}

JsonNode& JsonNode::operator=(JsonNode&& other) noexcept
{
    if (this == &other || isSharedNull())
        return *this;
    JsonNode taken(std::move(other)); // other may live inside this tree
    swapContents(taken);
    return *this;
}

JsonNode::~JsonNode()
{
    if (m_children)
        releaseChildren();
}

void JsonNode::swapContents(JsonNode& other) noexcept
{
    std::swap(m_type, other.m_type);
    std::swap(m_value.type, other.m_value.type);
    Value scalar;
    copyScalar(scalar, m_value);
    copyScalar(m_value, other.m_value);
    copyScalar(other.m_value, scalar);
    m_value.string.swap(other.m_value.string);
    m_children.swap(other.m_children);
}

bool JsonNode::hasChildren() const
{
    return m_children && (!m_children->members.empty() || !m_children->elements.empty());
}

JsonNode::Children& JsonNode::children()
{
    if (!m_children)
        m_children = std::make_unique<Children>();
    return *m_children;
}

// Copies the subtree without recursion, so that a deeply nested document cannot exhaust the stack.
void JsonNode::copyChildren(const JsonNode& source)
{
    std::vector<std::pair<const JsonNode*, JsonNode*>> pending;
    pending.emplace_back(&source, this);
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        Children& copies = to->children();
        // Reserved up front: the addresses of the new elements stay valid while pending.
        copies.elements.reserve(from->m_children->elements.size());
        for (const JsonNode& element : from->m_children->elements) {
            JsonNode& copy = copies.elements.emplace_back();
            copy.m_type = element.m_type;
            copy.m_value = element.m_value;
            if (element.hasChildren())
                pending.emplace_back(&element, &copy);
        }
        for (const auto& [name, node] : from->m_children->members) {
            JsonNode& copy = copies.members.try_emplace(copies.members.end(), name)->second;
            copy.m_type = node.m_type;
            copy.m_value = node.m_value;
            if (node.hasChildren())
                pending.emplace_back(&node, &copy);
        }
    }
}

// Destroys the subtree without deep recursion: the children of every descendant are taken out
// into a flat list and destroyed from there once their own children have been taken out likewise.
void JsonNode::releaseChildren() noexcept
{
    std::vector<std::unique_ptr<Children>> pending;
    auto detach = [&pending](Children& children) {
        for (JsonNode& element : children.elements)
            if (element.m_children)
                pending.push_back(std::move(element.m_children));
        for (auto& member : children.members)
            if (member.second.m_children)
                pending.push_back(std::move(member.second.m_children));
    };
    try {
        detach(*m_children);
        while (!pending.empty()) {
            std::unique_ptr<Children> children = std::move(pending.back());
            pending.pop_back();
            detach(*children);
        }
    } catch (...) {
        // Out of memory for the list: what is left is destroyed recursively.
    }
}

// ---------------------------------------------------------------------------------------------
// Kind fixing

const JsonNode& JsonNode::Null()
{
    return nullNode();
}

bool JsonNode::isSharedNull() const
{
    return this == &nullNode();
}

void JsonNode::makePrimitive(Value::Type type) const
{
    if (isSharedNull())
        return;
    if (m_type == NodeType::Null)
        m_type = NodeType::Primitive;
    if (m_value.type == Value::None && type != Value::None) {
        m_value.type = type;
        if (type == Value::Boolean)
            m_value.boolean = false;
        else
            m_value.number = 0.0;
    }
}

void JsonNode::makeComplex() const
{
    if (m_type == NodeType::Null && !isSharedNull())
        m_type = NodeType::Complex;
}

void JsonNode::makeArray() const
{
    if (m_type == NodeType::Null && !isSharedNull())
        m_type = NodeType::Array;
}

// ---------------------------------------------------------------------------------------------
// Values. A node keeps its value type; a value of another type is stored converted where the
// storage is shared (boolean and number) and otherwise ignored, and a conversion to another type
// converts between boolean and number and otherwise yields false, 0 or "".

JsonNode& JsonNode::operator=(bool value)
{
    makePrimitive(Value::Boolean);
    if (m_value.type == Value::Boolean)
        m_value.boolean = value;
    else if (m_value.type == Value::Numeric)
        m_value.number = value ? 1.0 : 0.0;
    return *this;
}

JsonNode& JsonNode::operator=(int value)
{
    return *this = static_cast<double>(value);
}

JsonNode& JsonNode::operator=(unsigned int value)
{
    return *this = static_cast<double>(value);
}

JsonNode& JsonNode::operator=(float value)
{
    return *this = static_cast<double>(value);
}

JsonNode& JsonNode::operator=(double value)
{
    makePrimitive(Value::Numeric);
    if (m_value.type == Value::Numeric)
        m_value.number = value;
    else if (m_value.type == Value::Boolean)
        m_value.boolean = value != 0.0;
    return *this;
}

JsonNode& JsonNode::operator=(const char* value)
{
    if (value == nullptr)
        value = "";
    assignString(value, std::strlen(value));
    return *this;
}

void JsonNode::assignString(const char* text, std::size_t length)
{
    makePrimitive(Value::String);
    if (m_value.type == Value::String)
        m_value.string.assign(text, length);
}

JsonNode::operator bool() const
{
    makePrimitive(Value::Boolean);
    if (m_value.type == Value::Boolean)
        return m_value.boolean;
    if (m_value.type == Value::Numeric)
        return m_value.number != 0.0;
    return false;
}

JsonNode::operator double() const
{
    makePrimitive(Value::Numeric);
    if (m_value.type == Value::Numeric)
        return m_value.number;
    if (m_value.type == Value::Boolean)
        return m_value.boolean ? 1.0 : 0.0;
    return 0.0;
}

JsonNode::operator float() const
{
    return static_cast<float>(static_cast<double>(*this));
}

JsonNode::operator int() const
{
    return truncate<int>(static_cast<double>(*this));
}

JsonNode::operator unsigned int() const
{
    return static_cast<unsigned int>(static_cast<unsigned long long>(*this));
}

JsonNode::operator unsigned long long() const
{
    return static_cast<unsigned long long>(truncate<long long>(static_cast<double>(*this)));
}

JsonNode::operator const char*() const
{
    makePrimitive(Value::String);
    return m_value.string.c_str(); // empty unless a string was stored
}

// ---------------------------------------------------------------------------------------------
// Structure

unsigned int JsonNode::size() const
{
    if (!m_children)
        return 0;
    if (m_type == NodeType::Array)
        return static_cast<unsigned int>(m_children->elements.size());
    if (m_type == NodeType::Complex)
        return static_cast<unsigned int>(m_children->members.size());
    return 0;
}

bool JsonNode::contains(const char* name) const
{
    return m_type == NodeType::Complex && m_children && name != nullptr &&
           m_children->members.find(name) != m_children->members.end();
}

const JsonNode& JsonNode::operator[](const char* name) const
{
    makeComplex();
    if (m_type != NodeType::Complex || !m_children || name == nullptr)
        return Null();
    const auto found = m_children->members.find(name);
    return found == m_children->members.end() ? Null() : found->second;
}

JsonNode& JsonNode::operator[](const char* name)
{
    if (name == nullptr) {
        makeComplex();
        return sharedNull();
    }
    return member(name, std::strlen(name));
}

JsonNode& JsonNode::member(const char* name, std::size_t length)
{
    makeComplex();
    if (m_type != NodeType::Complex) // the shared null node included
        return sharedNull();
    Members& members = children().members;
    // Members usually arrive in name order (write() emits them so): the hint makes that cheap.
    return members.try_emplace(members.end(), std::string(name, length))->second;
}

const JsonNode& JsonNode::operator[](unsigned int index) const
{
    makeArray();
    if (m_type != NodeType::Array || !m_children || index >= m_children->elements.size())
        return Null();
    return m_children->elements[index];
}

const JsonNode& JsonNode::operator[](int index) const
{
    return (*this)[static_cast<unsigned int>(index)];
}

JsonNode& JsonNode::operator[](unsigned int index)
{
    makeArray();
    if (m_type != NodeType::Array) // the shared null node included
        return sharedNull();
    std::vector<JsonNode>& elements = children().elements;
    if (index >= elements.size())
        elements.resize(static_cast<std::size_t>(index) + 1);
    return elements[index];
}

JsonNode& JsonNode::operator[](int index)
{
    // A negative index would otherwise grow the array to some four billion elements.
    if (index < 0) {
        makeArray();
        return sharedNull();
    }
    return (*this)[static_cast<unsigned int>(index)];
}

JsonNode& JsonNode::append()
{
    return (*this)[size()];
}

JsonNode::const_iterator JsonNode::begin() const
{
    makeComplex();
    return m_type == NodeType::Complex && m_children ? m_children->members.begin() : noMembers().begin();
}

JsonNode::const_iterator JsonNode::end() const
{
    makeComplex();
    return m_type == NodeType::Complex && m_children ? m_children->members.end() : noMembers().end();
}

// ---------------------------------------------------------------------------------------------
// Reading

// Applies the tokenizer's values to the tree. The stack holds the node that receives the next
// value: the container being filled, or the member named last. Whether a value is an array
// element is taken from the tokenizer, not from the kind of the node on top, so that the stack
// stays in step with the text even when a repeated member name meets a node of another kind.
class JsonNode::Reader final : public JsonTokenizer::Listener {
public:
    explicit Reader(JsonNode& root)
    {
        m_stack.reserve(128);
        m_stack.push_back(&root);
    }

    void beginContainer(bool array, bool element) override
    {
        JsonNode* node = m_stack.back();
        if (element) {
            node = &newElement(*node);
            m_stack.push_back(node);
        }
        if (array)
            node->makeArray();
        else
            node->makeComplex();
    }

    void endContainer() override { m_stack.pop_back(); }

    void key(const char* text, std::size_t length) override
    {
        m_stack.push_back(&m_stack.back()->member(text, length));
    }

    void string(const char* text, std::size_t length, bool element) override
    {
        if (!element) {
            member().assignString(text, length);
        } else if (JsonNode* node = newPrimitive(Value::String)) {
            node->m_value.string.assign(text, length);
        }
    }

    void number(double value, bool element) override
    {
        if (!element) {
            member() = value;
        } else if (JsonNode* node = newPrimitive(Value::Numeric)) {
            node->m_value.number = value;
        }
    }

    void boolean(bool value, bool element) override
    {
        if (!element) {
            member() = value;
        } else if (JsonNode* node = newPrimitive(Value::Boolean)) {
            node->m_value.boolean = value;
        }
    }

    void null(bool element) override
    {
        if (element)
            newElement(*m_stack.back()).makePrimitive(Value::None);
        else
            m_stack.pop_back(); // the member stays a Null node
    }

private:
    static JsonNode& newElement(JsonNode& array)
    {
        if (array.m_type != NodeType::Array) // another kind through a repeated name, or the shared null
            return sharedNull();
        return grow(array.children().elements);
    }

    // Short arrays (coordinates) are common: room for four at once saves two reallocations.
    static JsonNode& grow(std::vector<JsonNode>& elements)
    {
        if (elements.capacity() == 0)
            elements.reserve(4);
        return elements.emplace_back();
    }

    // A new element of the array on top, already a primitive of that value type, as append()
    // and an assignment would make it; none when the node on top takes no elements.
    JsonNode* newPrimitive(Value::Type type)
    {
        JsonNode& array = *m_stack.back();
        if (array.m_type != NodeType::Array)
            return nullptr;
        JsonNode& node = grow(array.children().elements);
        node.m_type = NodeType::Primitive;
        node.m_value.type = type;
        return &node;
    }

    // The member that takes a primitive value; it is done with once it has it.
    JsonNode& member()
    {
        JsonNode& node = *m_stack.back();
        m_stack.pop_back();
        return node;
    }

    // Never empty while the tokenizer reports values: the root's own end is the last event.
    std::vector<JsonNode*> m_stack;
};

JsonNode JsonNode::Read(std::istream& in)
{
    JsonNode root;
    Reader reader(root);
    JsonTokenizer tokenizer(reader);
    std::streambuf* const buffer = in.rdbuf();
    if (in.good() && buffer != nullptr) {
        // Positions in the message count from where the stream stood, when it can tell.
        long long position = 0;
        const std::streampos start = in.tellg();
        if (start != std::streampos(-1))
            position = static_cast<long long>(start);
        char block[8192];
        for (;;) {
            std::streamsize got = 0;
            try {
                got = buffer->sgetn(block, sizeof block);
            } catch (...) {
                setStreamState(in, std::ios_base::badbit);
                break;
            }
            if (got <= 0) {
                setStreamState(in, std::ios_base::eofbit | std::ios_base::failbit);
                break;
            }
            const std::size_t accepted = tokenizer.feed(block, static_cast<std::size_t>(got));
            if (accepted < static_cast<std::size_t>(got)) {
                position += static_cast<long long>(accepted) + 1;
                // Leave the stream just after the rejected byte, where reading stopped.
                const std::streamoff unread = got - static_cast<std::streamoff>(accepted) - 1;
                if (unread > 0) {
                    try {
                        buffer->pubseekoff(-unread, std::ios_base::cur, std::ios_base::in);
                    } catch (...) {
                    }
                }
                std::fprintf(stderr, "JSON_parser_char: syntax error, byte %lld\n", position);
                return JsonNode();
            }
            position += got;
        }
    }
    if (!tokenizer.finish()) {
        std::fputs("JSON_parser_end: syntax error", stderr);
        return JsonNode();
    }
    return root;
}

// ---------------------------------------------------------------------------------------------
// Writing

// Builds the text in memory and hands it to the stream at once. Numbers and booleans go through a
// string stream that has the target stream's locale and flags, so they read exactly as the target
// stream would print them itself.
class JsonNode::Writer {
public:
    explicit Writer(const std::ostream& out)
    {
        m_format.imbue(out.getloc());
        m_format.flags(out.flags());
        m_format.precision(out.precision());
    }

    void node(const JsonNode& node, unsigned int indent)
    {
        switch (node.m_type) {
        case NodeType::Primitive:
            switch (node.m_value.type) {
            case Value::Boolean: formatted(node.m_value.boolean); return;
            case Value::Numeric:
                // Infinity and NaN have no JSON form: "null" keeps the text readable.
                if (std::isfinite(node.m_value.number))
                    formatted(node.m_value.number);
                else
                    m_text += "null";
                return;
            case Value::String: quoted(node.m_value.string); return;
            case Value::None: break;
            }
            m_text += "null";
            return;
        case NodeType::Null: m_text += "null"; return;
        case NodeType::Complex: {
            m_text += '{';
            lineEnd();
            bool first = true;
            for (const auto& [name, member] : node) {
                if (!first) {
                    m_text += ',';
                    lineEnd();
                }
                first = false;
                m_text.append(indent + 4, ' ');
                quoted(name);
                m_text += " : ";
                this->node(member, indent + 4);
            }
            lineEnd();
            m_text.append(indent, ' ');
            m_text += '}';
            return;
        }
        case NodeType::Array: {
            m_text += "[ ";
            lineEnd();
            bool first = true;
            for (unsigned int i = 0, count = node.size(); i < count; ++i) {
                const JsonNode& element = node.m_children->elements[i];
                if (!first) {
                    m_text += ", ";
                    lineEnd();
                }
                first = false;
                m_text.append(indent + 4, ' ');
                this->node(element, indent + 4);
            }
            lineEnd();
            m_text.append(indent, ' ');
            m_text += ']';
            return;
        }
        }
    }

    void flushTo(std::ostream& out)
    {
        out.write(m_text.data(), static_cast<std::streamsize>(m_text.size()));
        // Every line end flushes: the last one did so after everything written before it.
        if (m_lineEnds)
            out.flush();
    }

private:
    void lineEnd()
    {
        m_text += '\n';
        m_lineEnds = true;
    }

    template <typename T>
    void formatted(T value)
    {
        m_format.str(std::string());
        m_format << value;
        m_text += m_format.str();
    }

    // Control bytes without a short escape are written as \u00XX, which Read turns back into the
    // same byte; raw, they would make a text that Read rejects.
    void quoted(const std::string& text)
    {
        static const char hex[] = "0123456789abcdef";
        m_text += '"';
        std::size_t plain = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const unsigned char byte = static_cast<unsigned char>(text[i]);
            if (byte >= 0x20 && byte != '"' && byte != '\\')
                continue;
            m_text.append(text, plain, i - plain);
            plain = i + 1;
            switch (byte) {
            case '\t': m_text += "\\t"; break;
            case '\n': m_text += "\\n"; break;
            case '\f': m_text += "\\f"; break;
            case '\r': m_text += "\\r"; break;
            case '"': m_text += "\\\""; break;
            case '\\': m_text += "\\\\"; break;
            default:
                m_text += "\\u00";
                m_text += hex[byte >> 4];
                m_text += hex[byte & 0xF];
                break;
            }
        }
        m_text.append(text, plain, std::string::npos);
        m_text += '"';
    }

    std::ostringstream m_format;
    std::string m_text;
    bool m_lineEnds = false;
};

void JsonNode::write(std::ostream& out) const
{
    out.setf(std::ios_base::boolalpha);
    out.unsetf(std::ios_base::floatfield);
    out.precision(15);
    Writer writer(out);
    writer.node(*this, 0);
    writer.flushTo(out);
}

} // namespace tamov
