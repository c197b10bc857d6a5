#pragma once

#include "core/json/JsonNode.h"
#include "core/scenario/Credit.h"
#include "core/scenario/Watermark.h"

#include <glm/vec3.hpp>

#include <iosfwd>
#include <vector>

namespace tamov {

class Logger;

/// The scenario description "scenario.json": one JSON document with typed access to its top-level
/// members; nested records are read by their owners. Nothing is cached. No locking: filled and then
/// read on the thread that handles the loaded description.
class ScenarioInfo {
public:
    ScenarioInfo() = default;
    ScenarioInfo(const ScenarioInfo& other) = default;
    ScenarioInfo& operator=(const ScenarioInfo& other) = default;
    // Moved when the scenario manager adopts a description read: the document can be large.
    ScenarioInfo(ScenarioInfo&& other) noexcept = default;
    ScenarioInfo& operator=(ScenarioInfo&& other) noexcept = default;
    ~ScenarioInfo() = default;

    /// The version write stores.
    static unsigned int CurrentVersion();
    /// What a missing or unusable "version" reads as.
    static unsigned int InvalidVersion();

    /// Parses a description, replacing the document whatever the outcome. False for text that is
    /// not JSON and for a version of 3 or more (or negative), which is reported to log.
    bool read(std::istream& in, Logger& log);
    /// False, with the document untouched, when the file cannot be opened.
    bool read(const char* path, Logger& log);
    /// The first length bytes of data, which need not end with a zero.
    bool read(const char* data, unsigned int length, Logger& log);
    /// Stores the description as version 2. False when the file cannot be written completely.
    bool write(const char* path);
    /// The path in the platform's encoding (UTF-8); false for a path that is not valid Unicode.
    bool write(const wchar_t* path);

    /// "version" truncated toward zero (low 32 bits of the 64-bit value); 0 when missing.
    unsigned int getVersion() const;
    /// Null when missing. Valid until the document changes.
    const char* getCS() const;
    /// Null when missing, and for a name that could leave the data folder (holding a path
    /// separator, "%", "?" or "#", or being "." or "..").
    const char* getRevGuid() const;
    /// False, out unchanged, unless "origin" holds the numbers "X", "Y" and "Z".
    bool getOrigin(glm::vec3& out) const;
    /// The origin in full precision: UTM northings of millions of metres lose up to half a metre
    /// in single precision, which geo-referencing cannot afford.
    bool getOrigin(glm::dvec3& out) const;
    bool getHomeCamPosition(glm::vec3& out) const;
    bool getHomeCamLookAt(glm::vec3& out) const;
    bool getWatermarkVisibilityOverride() const;
    int getTerrainLock() const;
    /// The display label of a layer; name itself when there is none.
    const char* getLayerLabel(const char* name) const;
    /// The members, or the shared null node when missing.
    const JsonNode& getTiling() const;
    const JsonNode& getShowMotionInfo() const;
    /// The members for modification; a missing one is inserted as a Null node.
    JsonNode& getTiling();
    JsonNode& getShowMotionInfo();
    /// Appends the active watermarks to out (not cleared); false only without "watermarks".
    bool getWatermarks(std::vector<Watermark>& out);
    /// The usable entries of "credits", in order, within CreditLimits: an entry needs a text that
    /// is not blank; a link that is no web address (isWebLink) is dropped, its text kept.
    std::vector<Credit> getCredits() const;

    void setCS(const char* cs);
    void setRevGuid(const char* revGuid);
    void setOrigin(const glm::vec3& origin);
    void setHomePosition(const glm::vec3& position, const glm::vec3& lookAt);
    void setTerrainLock(int terrainLock);
    void setWatermarkVisibilityOverride(bool canUpdate);
    void setLayerLabel(const char* name, const char* label);
    /// Appends a watermark record; never replaces one.
    void setWatermark(const Watermark& watermark);
    /// Replaces "credits"; none removes the member's entries.
    void setCredits(const std::vector<Credit>& credits);

private:
    bool writeFile(const char* path);

    JsonNode m_document;
};

} // namespace tamov
