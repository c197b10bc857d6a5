#pragma once

#include "core/scenario/ShowMotionSequence.h"

#include <vector>

namespace tamov {

class JsonNode;
class Logger;

/// The show-motion sequences of a scenario, in file order. Filled once when the description is
/// loaded, then only read; no locking, one thread at a time.
class ShowMotionManager {
public:
    ShowMotionManager() = default;
    ShowMotionManager(const ShowMotionManager& other) = default;
    ShowMotionManager& operator=(const ShowMotionManager& other) = default;
    ShowMotionManager(ShowMotionManager&& other) noexcept = default;
    ShowMotionManager& operator=(ShowMotionManager&& other) noexcept = default;
    ~ShowMotionManager() = default;

    unsigned int sequences() const;
    /// Null when index is not below sequences().
    const ShowMotionSequence* sequence(unsigned int index) const;
    void addSequence(const ShowMotionSequence& sequence);
    void clear();

    /// Replaces the sequences with those of a "showMotion" array written in the given description
    /// version (9 numbers per sample in version 1, 10 from version 2 on, captions from version 2
    /// on). Records lacking a required member are skipped; so are shots whose sampling rate is not
    /// a finite, non-negative number (reported to log).
    void readFromNode(const JsonNode& node, unsigned int version, Logger& log);
    /// Makes node the array of all sequences in the version-2 layout. A sequence without shots is
    /// written without "shots" and is therefore not read back.
    void writeToNode(JsonNode& node) const;

private:
    std::vector<ShowMotionSequence> m_sequences;
};

} // namespace tamov
