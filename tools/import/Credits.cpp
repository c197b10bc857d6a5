/*
 * Trims credit texts and keeps them in an ordered list without duplicates. Trimming is shared by
 * CreditOf and CreditList::add, and the list caps what it hands out at CreditLimits::MaxCredits
 * while reporting how many it held back.
 */
#include "Credits.h"

#include <algorithm>
#include <cctype>

namespace tamov::import {

namespace {

bool blank(char c)
{
    // isspace needs the char as unsigned, since passing a negative value is undefined.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string trimmed(const std::string& text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

} // namespace

Credit CreditOf(const std::string& text)
{
    Credit credit{trimmed(text), ""};
    // base() of the last blank found from the end is where the last word starts, or the text's
    // start when the text has one word.
    const auto lastWordStart = std::find_if(credit.text.rbegin(), credit.text.rend(), blank).base();
    std::string lastWord(lastWordStart, credit.text.end());
    if (!isWebLink(lastWord))
        return credit;
    const std::string before = trimmed(std::string(credit.text.begin(), lastWordStart));
    // An address alone is shown as itself.
    credit.text = before.empty() ? lastWord : before;
    credit.link = std::move(lastWord);
    return credit;
}

Credit OpenStreetMapCredit()
{
    return Credit{"\xc2\xa9 OpenStreetMap contributors", "https://www.openstreetmap.org/copyright"};
}

void CreditList::add(Credit credit)
{
    credit.text = trimmed(credit.text);
    if (!credit.text.empty() && std::find(m_credits.begin(), m_credits.end(), credit) == m_credits.end())
        m_credits.push_back(std::move(credit));
}

std::vector<Credit> CreditList::credits() const
{
    // The count taken is never below zero, because leftOut never exceeds the size.
    return {m_credits.begin(), m_credits.begin() + static_cast<std::ptrdiff_t>(m_credits.size() - leftOut())};
}

std::size_t CreditList::leftOut() const
{
    return m_credits.size() - std::min(m_credits.size(), CreditLimits::MaxCredits);
}

} // namespace tamov::import
