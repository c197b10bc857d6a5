/*
 * Decides whether the import may overwrite an output folder, and swaps a finished staging folder
 * into its place. MayReplace accepts a path only when it is absent or empty, or holds nothing but
 * what the import writes. CheckOutput first restores a ".replaced" copy left without its folder.
 * Then, unless overwrite is set, it runs MayReplace on the folder, the staging folder and the
 * copy. Publish later renames the old folder aside, moves staging in and rolls back on failure.
 */
#include "OutputGuard.h"

#include <cctype>
#include <fstream>
#include <iterator>

namespace tamov::import {

namespace fs = std::filesystem;

namespace {

// A revision folder's name as the import makes it: a GUID in lower-case hexadecimal.
bool revisionName(const std::string& name)
{
    // Eight, four, four, four and twelve hex digits with dashes between them; upper-case digits
    // are refused.
    if (name.size() != 36)
        return false;
    for (std::size_t k = 0; k < name.size(); ++k) {
        const bool dash = k == 8 || k == 13 || k == 18 || k == 23;
        const char c = name[k];
        if (dash ? c != '-' : !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// The metadata the import writes names it as the account and the author.
bool importMetadata(const fs::path& path)
{
    std::error_code ec;
    // Files over 1 MiB, or whose size cannot be read, are refused before they are loaded.
    if (fs::file_size(path, ec) > (1u << 20) || ec)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::string text;
    // Without blanks, whichever layout the writer chose.
    for (std::istreambuf_iterator<char> c(in), end; c != end; ++c)
        if (!std::isspace(static_cast<unsigned char>(*c)))
            text += *c;
    return text.find("\"AccountId\":\"import\"") != std::string::npos &&
           text.find("\"ModificationAuthor\":\"import\"") != std::string::npos;
}

} // namespace

bool MayReplace(const fs::path& path, bool staging, std::string& reason)
{
    std::error_code ec;
    // symlink_status judges a link itself rather than its target; a path that does not exist may
    // be replaced.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status))
        return true;
    const std::string what = path.string();
    if (fs::is_symlink(status)) {
        reason = what + " is a link, not a scenario that import wrote";
        return false;
    }
    if (!fs::is_directory(status)) {
        reason = what + " is a file, not a scenario folder";
        return false;
    }
    fs::directory_iterator it(path, ec), end;
    if (ec) {
        reason = what + " cannot be read: " + ec.message();
        return false;
    }
    bool empty = true;
    for (; it != end; it.increment(ec)) {
        empty = false;
        const fs::path& entry = it->path();
        const std::string name = entry.filename().string();
        bool ours = false;
        // Only the two description files, the data folder and, when staging, the parts, outcomes
        // and features folders are accepted. A link under any of these names, or any other name,
        // refuses.
        if (name == "scenario.json" || name == "metadata.json")
            ours = it->is_regular_file(ec) && !it->is_symlink(ec);
        else if (name == "data" || (staging && (name == "parts" || name == "outcomes" || name == "features")))
            ours = it->is_directory(ec) && !it->is_symlink(ec);
        if (ours && name == "data")
            for (fs::directory_iterator r(entry, ec); ours && !ec && r != end; r.increment(ec))
                ours = r->is_directory(ec) && !r->is_symlink(ec) && revisionName(r->path().filename().string());
        if (!ours) {
            reason = what + " holds " + name + ", which import did not write";
            return false;
        }
    }
    // A failed increment sets ec and ends the loop, so a listing that broke off is refused rather
    // than taken as complete.
    if (ec) {
        reason = what + " cannot be read: " + ec.message();
        return false;
    }
    // An empty folder needs no metadata, and staging folders are exempt.
    if (!empty && !staging && !importMetadata(path / "metadata.json")) {
        reason = what + " is not a scenario that import wrote (no metadata of an import)";
        return false;
    }
    return true;
}

bool CheckOutput(bool overwrite, const fs::path& folder, const fs::path& staging, std::string& error)
{
    const fs::path old = folder.string() + ".replaced";
    std::error_code ec;
    std::string reason;
    // Restores the last good scenario before the overwrite test, so this happens with --overwrite
    // too; a failed rename is ignored.
    if (!fs::exists(fs::symlink_status(folder, ec)) && fs::exists(fs::symlink_status(old, ec)) &&
        MayReplace(old, false, reason))
        fs::rename(old, folder, ec);
    if (overwrite)
        return true;
    // The reason comes from the first path that refuses, in the order folder, staging, copy.
    if (!MayReplace(folder, false, reason) || !MayReplace(staging, true, reason) || !MayReplace(old, false, reason)) {
        error = reason + "; give --overwrite to replace it";
        return false;
    }
    return true;
}

bool Publish(const fs::path& staging, const fs::path& folder, std::string& error)
{
    std::error_code ec;
    const fs::path old = folder.string() + ".replaced";
    // A stale copy is cleared first, so the folder can be renamed onto its name.
    fs::remove_all(old, ec);
    const bool existed = fs::exists(folder);
    if (existed)
        fs::rename(folder, old, ec);
    if (!ec)
        fs::rename(staging, folder, ec);
    if (ec) {
        error = "cannot move the scenario into " + folder.string() + ": " + ec.message();
        // Puts the old scenario back only when the second rename failed and left no folder.
        if (existed && !fs::exists(folder))
            fs::rename(old, folder, ec);
        return false;
    }
    fs::remove_all(old, ec);
    return true;
}

} // namespace tamov::import
