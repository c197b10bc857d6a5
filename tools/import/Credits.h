#pragma once

#include "core/scenario/Credit.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tamov::import {

/// The credit of "--credit TEXT": when the last word of TEXT is a web address (isWebLink), it is
/// the link and the words before it the text; an address alone is both. The text has no white
/// space around it; it is empty when TEXT is blank.
Credit CreditOf(const std::string& text);

/// What OpenStreetMap's licence asks every map of its data to show.
Credit OpenStreetMapCredit();

/// The credits one import writes, in the order they are added: blank texts and repeats (the same
/// text and link) are left out.
class CreditList {
public:
    /// Adds credit, its text without the white space around it.
    void add(Credit credit);

    /// The first CreditLimits::MaxCredits credits: a scenario carries no more.
    std::vector<Credit> credits() const;
    /// How many credits the limit leaves out.
    std::size_t leftOut() const;

private:
    std::vector<Credit> m_credits;
};

} // namespace tamov::import
