/*
 * Holds the scenario description as one JSON document and answers typed queries on its top-level
 * members by reading the document afresh on each call through the scenario_json helpers, falling
 * back to null, zero, false or the caller's name when a member is missing or unusable. The path,
 * buffer and stream read overloads all end in the stream one, which replaces the document and then
 * checks its version. Both write overloads end in writeFile, which stamps the current version
 * before writing. The constant getters leave the document as it is; the non-constant getTiling,
 * getShowMotionInfo and getWatermarks use operator[] and may insert a missing member.
 */
#include "core/scenario/ScenarioInfo.h"

#include "core/base/Logger.h"
#include "core/base/Utf8.h"
#include "core/scenario/OverlayLimits.h"
#include "core/scenario/ScenarioJson.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <istream>
#include <limits>
#include <string>

namespace tamov {

using namespace scenario_json;

namespace {

// Reads "X", "Y", "Z" in double precision; a coordinate that is no usable number counts as missing.
bool readCoordinates(const JsonNode* object, glm::dvec3& out)
{
    if (!object)
        return false;
    // NaN as the fallback tells a missing coordinate apart from a real 0.
    const double missing = std::numeric_limits<double>::quiet_NaN();
    const glm::dvec3 value(doubleOr(member(*object, "X"), missing), doubleOr(member(*object, "Y"), missing),
                           doubleOr(member(*object, "Z"), missing));
    // All or nothing: out is untouched unless all three coordinates are numbers.
    if (std::isnan(value.x) || std::isnan(value.y) || std::isnan(value.z))
        return false;
    out = value;
    return true;
}

bool readVec3(const JsonNode* object, glm::vec3& out)
{
    glm::dvec3 value;
    if (!readCoordinates(object, value))
        return false;
    // Narrowing can overflow: 1e39 exceeds float's largest value (about 3.4e38), becomes infinite
    // and is refused below.
    const glm::vec3 single(value);
    // Beyond float's range the value is as unusable as a missing one.
    if (!std::isfinite(single.x) || !std::isfinite(single.y) || !std::isfinite(single.z))
        return false;
    out = single;
    return true;
}

std::int64_t versionOf(const JsonNode& document)
{
    // Read as 64 bits; a missing version reads as 0, the same value as InvalidVersion.
    return int64Or(member(document, "version"), 0);
}

bool isBlank(const std::string& text)
{
    // An empty text is blank, since the loop never runs.
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

/// The revision names a folder inside "data/"; anything that could name another place is refused.
bool isSafeFolderName(const char* name)
{
    if (!name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Control bytes, both path separators and the characters with meaning in a URL are
        // refused; bytes from 0x80 up, as in UTF-8 names, pass.
        if (c < 0x20 || c == '/' || c == '\\' || c == '%' || c == '?' || c == '#')
            return false;
    }
    return true;
}

} // namespace

unsigned int ScenarioInfo::CurrentVersion()
{
    return 2;
}

unsigned int ScenarioInfo::InvalidVersion()
{
    return 0;
}

bool ScenarioInfo::read(std::istream& in, Logger& log)
{
    m_document = JsonNode::Read(in);
    if (!m_document.isValid())
        return false;

    // A missing version is recorded as 0 so that the document says what was assumed.
    if (m_document.isComplexType() && !m_document.contains("version"))
        setNumber(m_document, "version", 0.0);

    // The 64-bit value decides: a version of 2^32 + 2 must not pass as 2.
    const std::int64_t version = versionOf(m_document);
    // Versions 0, 1 and 2 are accepted; -1 or 3 is logged and returns false, while the parsed
    // document stays in place.
    if (version >= 0 && version < 3)
        return true;
    log.error("Incompatible scenario version encountered.");
    return false;
}

bool ScenarioInfo::read(const char* path, Logger& log)
{
    if (!path)
        return false;
    std::ifstream file(path);
    if (!file.is_open())
        return false;
    return read(file, log);
}

bool ScenarioInfo::read(const char* data, unsigned int length, Logger& log)
{
    MemoryBuffer buffer(data, length);
    std::istream in(&buffer);
    return read(in, log);
}

bool ScenarioInfo::write(const char* path)
{
    return writeFile(path);
}

bool ScenarioInfo::write(const wchar_t* path)
{
    std::string narrow;
    // A null path or one that fails conversion becomes a null path, which writeFile still handles
    // by stamping the version and returning false.
    const bool converted = path && appendWideAsUtf8(path, narrow);
    return writeFile(converted ? narrow.c_str() : nullptr);
}

bool ScenarioInfo::writeFile(const char* path)
{
    // Stamped before the path is checked, so even a failed write leaves getVersion returning 2.
    setNumber(m_document, "version", CurrentVersion());
    if (!path)
        return false;
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    if (!file.is_open())
        return false;
    m_document.write(file);
    // Closing flushes the buffered text, so checking fail only after close also catches errors
    // raised while flushing.
    file.close();
    return !file.fail();
}

unsigned int ScenarioInfo::getVersion() const
{
    // Through an unsigned 64-bit value to keep the low 32 bits: 2^32 + 2 reads as 2 and -1 as
    // 4294967295, although read refuses both.
    return static_cast<unsigned int>(static_cast<std::uint64_t>(versionOf(m_document)));
}

const char* ScenarioInfo::getCS() const
{
    return stringOr(member(m_document, "cs"), nullptr);
}

const char* ScenarioInfo::getRevGuid() const
{
    const char* revGuid = stringOr(member(m_document, "revGuid"), nullptr);
    // The pointer refers into the document and is valid only until the document changes.
    return revGuid && isSafeFolderName(revGuid) ? revGuid : nullptr;
}

bool ScenarioInfo::getOrigin(glm::vec3& out) const
{
    return readVec3(member(m_document, "origin"), out);
}

bool ScenarioInfo::getOrigin(glm::dvec3& out) const
{
    return readCoordinates(member(m_document, "origin"), out);
}

bool ScenarioInfo::getHomeCamPosition(glm::vec3& out) const
{
    const JsonNode* home = member(m_document, "homePosition");
    return home && readVec3(member(*home, "camPosition"), out);
}

bool ScenarioInfo::getHomeCamLookAt(glm::vec3& out) const
{
    const JsonNode* home = member(m_document, "homePosition");
    return home && readVec3(member(*home, "camLookAt"), out);
}

bool ScenarioInfo::getWatermarkVisibilityOverride() const
{
    return boolOr(member(m_document, "watermarksVisibilityOverride"), false);
}

int ScenarioInfo::getTerrainLock() const
{
    return intOr(member(m_document, "terrainLock"), 0);
}

const char* ScenarioInfo::getLayerLabel(const char* name) const
{
    if (!name)
        return name;
    const JsonNode* layers = member(m_document, "layers");
    // When there is no label, the caller's own pointer is returned, so the result lives either in
    // the document or with the caller.
    return layers ? stringOr(member(*layers, name), name) : name;
}

const JsonNode& ScenarioInfo::getTiling() const
{
    const JsonNode* tiling = member(m_document, "tiling");
    // The shared null node lets callers hold a reference even when the member is missing.
    return tiling ? *tiling : JsonNode::Null();
}

const JsonNode& ScenarioInfo::getShowMotionInfo() const
{
    const JsonNode* showMotion = member(m_document, "showMotion");
    return showMotion ? *showMotion : JsonNode::Null();
}

JsonNode& ScenarioInfo::getTiling()
{
    // operator[] inserts a missing "tiling" as null, so this overload can change the document.
    return m_document["tiling"];
}

JsonNode& ScenarioInfo::getShowMotionInfo()
{
    return m_document["showMotion"];
}

bool ScenarioInfo::getWatermarks(std::vector<Watermark>& out)
{
    // The non-constant look-up records a missing member as null, as the description is kept.
    const JsonNode& watermarks = m_document["watermarks"];
    if (!watermarks.isValid())
        return false;
    // An object holds no elements: nothing is added.
    for (unsigned int i = 0; watermarks.isArrayType() && i < watermarks.size(); ++i) {
        const JsonNode& record = watermarks[i];
        // Inactive records are skipped entirely; they are not appended to out.
        if (!Watermark::IsActive(record))
            continue;
        // Kept even when incomplete: its originalSize (-1, -1) tells the layout.
        Watermark watermark;
        watermark.readFromNode(record);
        out.push_back(watermark);
    }
    return true;
}

void ScenarioInfo::setCS(const char* cs)
{
    setString(m_document, "cs", cs);
}

void ScenarioInfo::setRevGuid(const char* revGuid)
{
    setString(m_document, "revGuid", revGuid);
}

void ScenarioInfo::setOrigin(const glm::vec3& origin)
{
    setXYZ(m_document, "origin", origin.x, origin.y, origin.z);
}

void ScenarioInfo::setHomePosition(const glm::vec3& position, const glm::vec3& lookAt)
{
    // Both vectors go under the same "homePosition" object; nothing is written when objectMember
    // yields null.
    if (JsonNode* home = objectMember(m_document, "homePosition")) {
        setXYZ(*home, "camPosition", position.x, position.y, position.z);
        setXYZ(*home, "camLookAt", lookAt.x, lookAt.y, lookAt.z);
    }
}

void ScenarioInfo::setTerrainLock(int terrainLock)
{
    setNumber(m_document, "terrainLock", terrainLock);
}

void ScenarioInfo::setWatermarkVisibilityOverride(bool canUpdate)
{
    setBool(m_document, "watermarksVisibilityOverride", canUpdate);
}

void ScenarioInfo::setLayerLabel(const char* name, const char* label)
{
    if (!name)
        return;
    if (JsonNode* layers = objectMember(m_document, "layers"))
        setString(*layers, name, label);
}

void ScenarioInfo::setWatermark(const Watermark& watermark)
{
    // Each call appends, so calling twice with the same watermark stores two records.
    if (JsonNode* watermarks = arrayMember(m_document, "watermarks"))
        watermark.writeToNode(watermarks->append());
}

std::vector<Credit> ScenarioInfo::getCredits() const
{
    std::vector<Credit> credits;
    const JsonNode* list = member(m_document, "credits");
    // The limit counts kept credits, not the entries examined, so blank entries do not use it up;
    // the loop ends at the first index element gives no entry for.
    for (unsigned int i = 0; list && credits.size() < CreditLimits::MaxCredits; ++i) {
        const JsonNode* entry = element(*list, i);
        if (!entry)
            break;
        const char* text = stringOr(member(*entry, "text"), "");
        // The text is capped at a UTF-8 boundary before the blank test, so the test sees exactly
        // the text that is kept.
        Credit credit{cappedContent(text, CreditLimits::MaxTextBytes), stringOr(member(*entry, "link"), "")};
        if (isBlank(credit.text))
            continue;
        // The text survives a refused link; only the link is emptied.
        if (!isWebLink(credit.link))
            credit.link.clear();
        credits.push_back(std::move(credit));
    }
    return credits;
}

void ScenarioInfo::setCredits(const std::vector<Credit>& credits)
{
    // Reset first so that arrayMember starts from an empty member instead of appending after the
    // existing entries.
    m_document["credits"] = JsonNode();
    JsonNode* list = arrayMember(m_document, "credits");
    for (const Credit& credit : credits) {
        JsonNode& entry = list->append();
        setString(entry, "text", credit.text.c_str());
        // An empty link is left out; getCredits reads a missing link as an empty one.
        if (!credit.link.empty())
            setString(entry, "link", credit.link.c_str());
    }
}

} // namespace tamov
