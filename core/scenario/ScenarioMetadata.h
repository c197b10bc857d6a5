#pragma once

#include "core/json/JsonNode.h"

#include <iosfwd>
#include <string>

namespace tamov {

/// Catalogue data of one or more scenarios (a single "Scenario" entry object or an array of them),
/// answered per scenario index. An index that names no entry gives each accessor's missing result.
/// No locking: one thread at a time.
class ScenarioMetadata {
public:
    ScenarioMetadata() = default;
    ScenarioMetadata(const ScenarioMetadata& other) = default;
    ScenarioMetadata& operator=(const ScenarioMetadata& other) = default;
    ~ScenarioMetadata() = default;

    /// Replaces the document whatever the outcome; false when the text is not JSON.
    bool read(std::istream& in);
    /// False, with the document untouched, when the file cannot be opened.
    bool read(const char* path);
    /// The first length bytes of data, which need not end with a zero.
    bool read(const char* data, unsigned int length);
    /// False when the file cannot be written completely.
    bool write(const char* path);

    /// 1 for a single entry, the number of entries of an array, 0 otherwise.
    int numScenarios() const;

    /// Missing: "".
    std::string getScenarioName(int index) const;
    std::string getScenarioDescription(int index) const;
    /// "ModificationAuthor", else "LastUpdatedAuthor"; missing: "".
    std::string getScenarioModificationAuthor(int index) const;
    /// Missing: 0.
    int getScenarioModificationVersion(int index) const;
    /// "ModificationDate", else "LastUpdatedDate"; missing: "1970-01-01T00:00:00".
    std::string getScenarioModificationDate(int index) const;
    /// "AccountId", else "AccountID"; missing: "".
    std::string getScenarioAccountId(int index) const;
    int getScenarioGroupId(int index) const;
    /// Missing: 0; sizes beyond the int range are limited to it.
    int getScenarioSize(int index) const;
    bool getPublicStatus(int index) const;
    std::string getHomeThumbnail(int index) const;
    /// The four numbers of "RegionGeometry" -> "BBox"; false, outputs untouched, unless it is an
    /// array of exactly four.
    bool getRegionBBox(int index, double& a, double& b, double& c, double& d) const;

private:
    /// The "Scenario" object of entry index, or null.
    const JsonNode* scenario(int index) const;
    /// Its "Revision" object, or null.
    const JsonNode* revision(int index) const;

    JsonNode m_document;
};

} // namespace tamov
