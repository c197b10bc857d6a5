/*
 * Holds one parsed JSON catalogue document and answers questions about each scenario by walking
 * that document without changing it. The three read overloads all end in read(std::istream&),
 * which replaces m_document; write serialises it back to a file. Every accessor goes through
 * scenario(), which picks an entry (the whole document when it is an object, an array element
 * otherwise) and takes its "Scenario" member. It then reads one field with a checked reader, so a
 * missing or wrongly typed value yields that accessor's fallback.
 */
#include "core/scenario/ScenarioMetadata.h"

#include "core/scenario/ScenarioJson.h"

#include <algorithm>
#include <fstream>
#include <istream>

namespace tamov {

using namespace scenario_json;

namespace {

/// Of two names for one field, the first when present (even with a null value), else the second.
const JsonNode* eitherMember(const JsonNode* object, const char* first, const char* second)
{
    // A null object passes straight through, so chains such as revision(index) followed by a
    // member look-up need no checks of their own.
    if (!object)
        return nullptr;
    // The first name wins as soon as the member exists, even when its value is null or not a
    // string; the second name is only consulted when the first is absent.
    const JsonNode* node = member(*object, first);
    return node ? node : member(*object, second);
}

/// A present member reads as its text, "" when it is not a string; a missing one as fallback.
std::string textOf(const JsonNode* node, const char* fallback)
{
    // Example: {"Name": 5} gives "" because the member is present but not a string, while a
    // missing "Name" gives the fallback argument.
    return node ? stringOr(node, "") : fallback;
}

const JsonNode* memberOf(const JsonNode* object, const char* name)
{
    return object ? member(*object, name) : nullptr;
}

} // namespace

bool ScenarioMetadata::read(std::istream& in)
{
    // The document is replaced before validity is checked, so a failed parse leaves an invalid
    // node and numScenarios() then reports 0.
    m_document = JsonNode::Read(in);
    return m_document.isValid();
}

bool ScenarioMetadata::read(const char* path)
{
    if (!path)
        return false;
    std::ifstream file(path);
    // Returning here keeps the previous document, unlike a parse failure in read(std::istream&).
    if (!file.is_open())
        return false;
    return read(file);
}

bool ScenarioMetadata::read(const char* data, unsigned int length)
{
    // The buffer reads data in place; data only has to live until the parse below finishes. A null
    // pointer is treated as zero bytes.
    MemoryBuffer buffer(data, length);
    std::istream in(&buffer);
    return read(in);
}

bool ScenarioMetadata::write(const char* path)
{
    if (!path)
        return false;
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    if (!file.is_open())
        return false;
    m_document.write(file);
    // Closing flushes the buffered text; a failed flush sets the failbit, so the check below also
    // catches a write that fails only at the end.
    file.close();
    return !file.fail();
}

int ScenarioMetadata::numScenarios() const
{
    if (m_document.isComplexType())
        return 1;
    // Sizes above the int range are clamped to INT_MAX rather than wrapping negative.
    if (m_document.isArrayType())
        return static_cast<int>(std::min<unsigned int>(m_document.size(), std::numeric_limits<int>::max()));
    return 0;
}

const JsonNode* ScenarioMetadata::scenario(int index) const
{
    const JsonNode* entry = nullptr;
    // Negative indexes are rejected before the unsigned cast below, where -1 would otherwise
    // become a very large index.
    if (m_document.isComplexType())
        entry = &m_document; // a single entry answers for every index
    else if (index >= 0)
        entry = element(m_document, static_cast<unsigned int>(index));
    return entry ? member(*entry, "Scenario") : nullptr;
}

const JsonNode* ScenarioMetadata::revision(int index) const
{
    return memberOf(scenario(index), "Revision");
}

std::string ScenarioMetadata::getScenarioName(int index) const
{
    return textOf(memberOf(scenario(index), "Name"), "");
}

std::string ScenarioMetadata::getScenarioDescription(int index) const
{
    return textOf(memberOf(scenario(index), "Description"), "");
}

std::string ScenarioMetadata::getScenarioModificationAuthor(int index) const
{
    return textOf(eitherMember(revision(index), "ModificationAuthor", "LastUpdatedAuthor"), "");
}

int ScenarioMetadata::getScenarioModificationVersion(int index) const
{
    return intOr(memberOf(revision(index), "Version"), 0);
}

std::string ScenarioMetadata::getScenarioModificationDate(int index) const
{
    return textOf(eitherMember(revision(index), "ModificationDate", "LastUpdatedDate"), "1970-01-01T00:00:00");
}

std::string ScenarioMetadata::getScenarioAccountId(int index) const
{
    return textOf(eitherMember(scenario(index), "AccountId", "AccountID"), "");
}

int ScenarioMetadata::getScenarioGroupId(int index) const
{
    return intOr(memberOf(scenario(index), "GroupId"), 0);
}

int ScenarioMetadata::getScenarioSize(int index) const
{
    return intOr(memberOf(scenario(index), "Size"), 0);
}

bool ScenarioMetadata::getPublicStatus(int index) const
{
    return boolOr(memberOf(scenario(index), "Public"), false);
}

std::string ScenarioMetadata::getHomeThumbnail(int index) const
{
    return textOf(memberOf(scenario(index), "HomeThumbnail"), "");
}

bool ScenarioMetadata::getRegionBBox(int index, double& a, double& b, double& c, double& d) const
{
    const JsonNode* bbox = memberOf(memberOf(scenario(index), "RegionGeometry"), "BBox");
    // Only an array of exactly four passes. An object with four members fails the array check, and
    // the outputs stay unchanged on every false return.
    if (!bbox || !bbox->isArrayType() || bbox->size() != 4)
        return false;
    a = doubleOr(element(*bbox, 0), 0.0);
    b = doubleOr(element(*bbox, 1), 0.0);
    c = doubleOr(element(*bbox, 2), 0.0);
    d = doubleOr(element(*bbox, 3), 0.0);
    return true;
}

} // namespace tamov
