/*
 * Builds and reads a per-tile store of buildings and places. FeatureStoreWriter first appends each
 * feature as a record to a spill file in arrival order, counting records and bytes per tile.
 * finish then sizes each tile's bucket and copies every record into its place in a ".writing"
 * file, filling in the places' proximities. It works out which outlines parts replace, writes the
 * header, index and tail, and renames the file into place. FeatureStore::open checks the header,
 * revision, sizes and checksum before trusting the index; read decodes one bucket, verifies its
 * checksum, drops replaced outlines and renumbers the rest.
 */
#include "FeatureStore.h"

#include "FeatureRecords.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glm/common.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

namespace tamov::import {

namespace {

namespace fs = std::filesystem;

// The file: a header, an index of the buckets (one a tile), the buckets (each tile's buildings,
// then its places), the numbers of the outlines that parts replaced, and a checksum of all but
// the buckets (each bucket has its own in the index).
constexpr char Magic[8] = {'T', 'A', 'M', 'O', 'F', 'S', 'T', '1'};
constexpr std::size_t RevisionSize = 36;
// The header holds the magic, the revision text padded or cut to 36 bytes, five 64-bit counts
// (tiles, buildings, places, replaced outlines, bucket bytes) and four 32-bit statistics: 8 + 36 +
// 40 + 16 = 100 bytes.
constexpr std::size_t HeaderSize = sizeof Magic + RevisionSize + 5 * 8 + 4 * 4;
// One index entry per tile holds the bucket's offset and length (64-bit each), its building and
// place counts (32-bit each) and its checksum (64-bit), for 32 bytes.
constexpr std::size_t IndexEntrySize = 8 + 8 + 4 + 4 + 8;

enum Kind : std::uint8_t { BuildingKind = 0, PlaceKind = 1 };

std::uint64_t checksum(std::uint64_t h, const unsigned char* p, std::size_t n)
{
    // Mixes in each byte by xor and a multiply. Passing one result as the next start chains
    // checksums over several ranges, as the header, index and tail do.
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

constexpr std::uint64_t ChecksumStart = 1469598103934665603ull;

template <typename T>
void put(std::vector<unsigned char>& bytes, const T& value)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

template <typename T>
void get(const unsigned char*& at, T& value)
{
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
}

// Reads or writes size bytes at offset of file, however many calls it takes.
bool transfer(int file, unsigned char* data, std::size_t size, std::uint64_t offset, bool write)
{
    // pread and pwrite may move fewer bytes than asked. The loop retries after a signal
    // interruption and fails on an error or on a zero count, which for reading means the file
    // ended early.
    while (size > 0) {
        const ssize_t n = write ? ::pwrite(file, data, size, static_cast<off_t>(offset))
                                : ::pread(file, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool writeAt(int file, const void* data, std::size_t size, std::uint64_t offset)
{
    // pwrite does not change the bytes: the cast only shares transfer's loop.
    return transfer(file, static_cast<unsigned char*>(const_cast<void*>(data)), size, offset, true);
}

bool readAt(int file, void* data, std::size_t size, std::uint64_t offset)
{
    return transfer(file, static_cast<unsigned char*>(data), size, offset, false);
}

// The buildings and places of a bucket, each with its number in read order; false when the
// bucket is damaged (a record that does not fit, bytes left over).
bool decodeBucket(const std::vector<unsigned char>& bytes, std::uint32_t buildingCount, std::uint32_t placeCount,
                  std::vector<std::pair<std::uint32_t, Footprint>>& buildings,
                  std::vector<std::pair<std::uint32_t, Place>>* places)
{
    std::size_t at = 0;
    std::uint32_t size = 0, seq = 0;
    // A record takes at least 8 bytes: more than that many is damage, not a reason to reserve.
    if (buildingCount > bytes.size() / 8 || placeCount > bytes.size() / 8)
        return false;
    buildings.reserve(buildingCount);
    for (std::uint32_t k = 0; k < buildingCount; ++k) {
        if (!RecordHead(bytes.data() + at, bytes.size() - at, size, seq))
            return false;
        buildings.emplace_back(seq, Footprint());
        if (!GetFootprint(bytes.data() + at, size, buildings.back().second))
            return false;
        at += size;
    }
    // Without places, reading stops after the buildings and does not require the bucket to be used
    // up, because its places follow them.
    if (!places)
        return true;
    places->reserve(placeCount);
    for (std::uint32_t k = 0; k < placeCount; ++k) {
        if (!RecordHead(bytes.data() + at, bytes.size() - at, size, seq))
            return false;
        places->emplace_back(seq, Place());
        if (!GetPlace(bytes.data() + at, size, places->back().second))
            return false;
        at += size;
    }
    // With places, the two counts must account for every byte of the bucket.
    return at == bytes.size();
}

// Whether the box of an outline in tile (of a frame of cols columns) reaches beyond the tiles
// next to it: a part whose centre it holds may then lie further away.
bool wideOutline(const std::vector<glm::vec2>& outer, std::size_t tile, int cols, double tileSize)
{
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const glm::vec2& p : outer) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Example: with tileSize 100 and the tile in column 5 (x 500 to 600), an outline reaching x
    // 350 has floor(3.5) = 3 < 4 and is wide; one spanning 420 to 690 stays within columns 4 to 6
    // and is narrow.
    const auto col = static_cast<double>(tile % static_cast<std::size_t>(cols));
    const auto row = static_cast<double>(tile / static_cast<std::size_t>(cols));
    return std::floor(lo.x / tileSize) < col - 1 || std::floor(hi.x / tileSize) > col + 1 ||
           std::floor(lo.y / tileSize) < row - 1 || std::floor(hi.y / tileSize) > row + 1;
}

std::string reason()
{
    // Reads errno, so it must be called straight after the failing call, before anything else can
    // change it.
    return std::strerror(errno);
}

} // namespace

FeatureStoreWriter::FeatureStoreWriter(const fs::path& path, const std::string& revision, const ScenarioFrame& frame)
    : m_path(path), m_spillPath(path.string() + ".spill"), m_writingPath(path.string() + ".writing"),
      m_revision(revision), m_frame(frame),
      m_tiles(static_cast<std::size_t>(frame.rows) * static_cast<std::size_t>(frame.cols))
{
    // A spill file that cannot be opened sets m_failed, which turns every add into a no-op and
    // makes finish report the failure; the 1 MiB buffer batches the many small writes.
    m_spill = std::fopen(m_spillPath.c_str(), "wb");
    m_failed = m_spill == nullptr;
    if (m_spill)
        std::setvbuf(m_spill, nullptr, _IOFBF, 1 << 20);
}

FeatureStoreWriter::~FeatureStoreWriter()
{
    if (m_spill)
        std::fclose(m_spill);
    if (m_file >= 0)
        ::close(m_file);
    std::error_code ec;
    // The spill file is only scratch and is always removed; the ".writing" file is removed too
    // unless finish completed, so no partial store is left behind.
    fs::remove(m_spillPath, ec);
    if (!m_finished)
        fs::remove(m_writingPath, ec);
}

void FeatureStoreWriter::spill(std::size_t tile, std::uint8_t kind)
{
    const auto index = static_cast<std::uint32_t>(tile);
    // Each spill entry is the 32-bit tile index, one kind byte, then the record; any short write
    // makes m_failed stick.
    m_failed = m_failed || std::fwrite(&index, sizeof index, 1, m_spill) != 1 ||
               std::fwrite(&kind, 1, 1, m_spill) != 1 || std::fwrite(m_record.data(), m_record.size(), 1, m_spill) != 1;
}

void FeatureStoreWriter::add(const Footprint& building)
{
    if (m_failed)
        return;
    const std::size_t tile = m_frame.tileAt(building.centre.x, building.centre.y);
    m_record.clear();
    // The record is numbered with the count of buildings added before it, so numbers follow
    // arrival order from 0.
    PutFootprint(m_record, building, m_buildings);
    spill(tile, BuildingKind);
    Tile& t = m_tiles[tile];
    ++t.buildings;
    t.buildingBytes += m_record.size();
    // A part marks its tile for replaceOutlines. A whole building whose eligible outer ring is
    // wide keeps a copy of that ring in memory with its number, because a search of neighbouring
    // tiles alone would not find it.
    if (building.part)
        t.parts = true;
    else if (!building.rings.empty() && OutlineGrid::Eligible(building.rings.front()) &&
             wideOutline(building.rings.front(), tile, m_frame.cols, m_frame.tileSize))
        m_wide.push_back({m_buildings, building.rings.front()});
    ++m_buildings;
}

void FeatureStoreWriter::add(const Place& place)
{
    if (m_failed)
        return;
    const std::size_t tile = m_frame.tileAt(place.position.x, place.position.y);
    m_record.clear();
    // The proximity written now is a placeholder; bucket overwrites it at PlaceProximityAt once
    // every position is known.
    PutPlace(m_record, place, m_places++);
    spill(tile, PlaceKind);
    m_placePositions.push_back(place.position);
    ++m_tiles[tile].places;
    m_tiles[tile].placeBytes += m_record.size();
}

bool FeatureStoreWriter::readBucket(std::size_t tile, std::vector<unsigned char>& bytes) const
{
    // This works only after finish has set m_offsets and opened m_file; the buckets sit after the
    // header and index.
    bytes.resize(m_offsets[tile + 1] - m_offsets[tile]);
    const std::uint64_t dataStart = HeaderSize + IndexEntrySize * m_tiles.size();
    return readAt(m_file, bytes.data(), bytes.size(), dataStart + m_offsets[tile]);
}

// Copies each record from the spill file (read order) to its place in its tile's bucket.
bool FeatureStoreWriter::bucket(std::string& error)
{
    // Proximities needs all place positions at once. Afterwards the positions are freed, since
    // each place's value is looked up by its number.
    const std::vector<float> proximities = Proximities(m_placePositions);
    m_placePositions = std::vector<glm::vec2>();
    const std::uint64_t dataStart = HeaderSize + IndexEntrySize * m_tiles.size();
    // Where the next building and the next place of each tile go.
    std::vector<std::uint64_t> next(2 * m_tiles.size());
    // Buildings fill each bucket from its start, and places follow after its buildingBytes.
    // Example: a tile at offset 500 with 300 building bytes writes buildings from 500 and places
    // from 800.
    for (std::size_t t = 0; t < m_tiles.size(); ++t) {
        next[2 * t] = m_offsets[t];
        next[2 * t + 1] = m_offsets[t] + m_tiles[t].buildingBytes;
    }
    std::FILE* in = std::fopen(m_spillPath.c_str(), "rb");
    if (!in) {
        error = m_spillPath.string() + ": " + reason();
        return false;
    }
    bool ok = true;
    for (;;) {
        std::uint32_t tile = 0, size = 0, seq = 0;
        std::uint8_t kind = 0;
        unsigned char head[8];
        if (std::fread(&tile, sizeof tile, 1, in) != 1)
            break;
        // Every entry must have its kind and record head and name an existing tile, and a place's
        // number must index the proximities; otherwise the spill is treated as damaged.
        ok = std::fread(&kind, 1, 1, in) == 1 && std::fread(head, sizeof head, 1, in) == 1 && tile < m_tiles.size();
        std::memcpy(&size, head, 4);
        std::memcpy(&seq, head + 4, 4);
        if (!ok || size < sizeof head || (kind == PlaceKind && seq >= proximities.size())) {
            ok = false;
            break;
        }
        m_record.resize(size);
        std::memcpy(m_record.data(), head, sizeof head);
        // A record made of only its head has no body to read, and fread of zero bytes returns 0,
        // so that case counts as read.
        ok = std::fread(m_record.data() + sizeof head, size - sizeof head, 1, in) == 1 || size == sizeof head;
        if (kind == PlaceKind)
            std::memcpy(m_record.data() + PlaceProximityAt, &proximities[seq], sizeof(float));
        // Records are appended to their tile's building or place run in spill order, so within a
        // bucket they stay in ascending number.
        std::uint64_t& at = next[2 * tile + (kind == PlaceKind ? 1 : 0)];
        ok = ok && writeAt(m_file, m_record.data(), m_record.size(), dataStart + at);
        at += m_record.size();
        if (!ok)
            break;
    }
    ok = ok && !std::ferror(in);
    std::fclose(in);
    if (!ok)
        error = m_writingPath.string() + ": the features could not be written";
    return ok;
}

// The outlines holding the centre of a part give way to the parts. A narrow outline lies in the
// tiles next to its own, so the parts of a tile need the outlines of its neighbours only; the
// rare wide outlines are kept in memory for every tile.
bool FeatureStoreWriter::replaceOutlines(std::vector<std::uint32_t>& removed, std::string& error)
{
    OutlineGrid wideGrid;
    for (const WideOutline& w : m_wide)
        wideGrid.add(w.seq, w.outer);
    auto remove = [&](std::size_t seq) { removed.push_back(static_cast<std::uint32_t>(seq)); };
    std::vector<unsigned char> bytes;
    std::vector<std::pair<std::uint32_t, Footprint>> own, near;
    const auto cols = static_cast<std::size_t>(m_frame.cols), rows = static_cast<std::size_t>(m_frame.rows);
    for (std::size_t t = 0; t < m_tiles.size(); ++t) {
        if (!m_tiles[t].parts)
            continue;
        own.clear();
        near.clear();
        if (!readBucket(t, bytes) || !decodeBucket(bytes, m_tiles[t].buildings, 0, own, nullptr)) {
            error = m_writingPath.string() + ": the features could not be read back";
            return false;
        }
        const std::size_t row = t / cols, col = t % cols;
        // The 3 by 3 block around t, clipped at the grid's edges, includes t itself, so the tile's
        // own whole buildings are candidates too.
        for (std::size_t r = row > 0 ? row - 1 : 0; r <= std::min(row + 1, rows - 1); ++r)
            for (std::size_t c = col > 0 ? col - 1 : 0; c <= std::min(col + 1, cols - 1); ++c) {
                const std::size_t n = r * cols + c;
                const std::size_t before = near.size();
                if (!readBucket(n, bytes) || !decodeBucket(bytes, m_tiles[n].buildings, 0, near, nullptr)) {
                    error = m_writingPath.string() + ": the features could not be read back";
                    return false;
                }
                // Only narrow outlines: the wide ones are in wideGrid.
                near.erase(std::remove_if(near.begin() + static_cast<std::ptrdiff_t>(before), near.end(),
                                          [&](const auto& b) {
                                              return b.second.part || b.second.rings.empty() ||
                                                     wideOutline(b.second.rings.front(), n, m_frame.cols,
                                                                 m_frame.tileSize);
                                          }),
                           near.end());
            }
        OutlineGrid grid;
        for (const auto& [seq, b] : near)
            grid.add(seq, b.rings.front());
        // Every outline, near or wide, whose ring holds a part's centre is recorded as removed.
        // One outline may be hit by several parts or tiles, hence the sort and unique afterwards,
        // which also give FeatureStore::read the ascending list it searches.
        for (const auto& [seq, b] : own)
            if (b.part) {
                grid.eachHolding(b.centre, remove);
                wideGrid.eachHolding(b.centre, remove);
            }
    }
    std::sort(removed.begin(), removed.end());
    removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    return true;
}

bool FeatureStoreWriter::finish(const VectorStats& buildings, const VectorStats& places, std::string& error)
{
    // Closing flushes the buffered spill, so a failure here is a failed write too.
    if (m_spill && std::fclose(m_spill) != 0)
        m_failed = true;
    m_spill = nullptr;
    if (m_failed) {
        error = m_spillPath.string() + ": the features could not be written";
        return false;
    }
    // Bucket offsets are running sums of each tile's building and place bytes; m_offsets has one
    // more entry than there are tiles, and its last entry is the total of bucket bytes.
    m_offsets.assign(m_tiles.size() + 1, 0);
    for (std::size_t t = 0; t < m_tiles.size(); ++t)
        m_offsets[t + 1] = m_offsets[t] + m_tiles[t].buildingBytes + m_tiles[t].placeBytes;
    m_file = ::open(m_writingPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_file < 0) {
        error = m_writingPath.string() + ": " + reason();
        return false;
    }
    std::vector<std::uint32_t> removed;
    if (!bucket(error) || !replaceOutlines(removed, error))
        return false;

    std::vector<unsigned char> head;
    head.insert(head.end(), Magic, Magic + sizeof Magic);
    char revision[RevisionSize] = {};
    std::copy_n(m_revision.begin(), std::min(m_revision.size(), RevisionSize), revision);
    head.insert(head.end(), revision, revision + RevisionSize);
    const std::uint64_t dataBytes = m_offsets.back();
    for (std::uint64_t v :
         {static_cast<std::uint64_t>(m_tiles.size()), static_cast<std::uint64_t>(m_buildings),
          static_cast<std::uint64_t>(m_places), static_cast<std::uint64_t>(removed.size()), dataBytes})
        put(head, v);
    // The building count written subtracts the replaced outlines from the buildings read.
    for (int v : {buildings.read - static_cast<int>(removed.size()), buildings.skipped, places.read, places.skipped})
        put(head, static_cast<std::int32_t>(v));
    std::vector<unsigned char> bytes;
    // Each bucket is read back from disk so that the checksum covers exactly the bytes written.
    for (std::size_t t = 0; t < m_tiles.size(); ++t) {
        if (!readBucket(t, bytes)) {
            error = m_writingPath.string() + ": the features could not be read back";
            return false;
        }
        put(head, m_offsets[t]);
        put(head, static_cast<std::uint64_t>(bytes.size()));
        put(head, m_tiles[t].buildings);
        put(head, m_tiles[t].places);
        put(head, checksum(ChecksumStart, bytes.data(), bytes.size()));
    }
    std::vector<unsigned char> tail;
    for (std::uint32_t seq : removed)
        put(tail, seq);
    // The final checksum chains the header and index (head) with the replaced numbers; each bucket
    // is covered by its own checksum in the index instead.
    put(tail, checksum(checksum(ChecksumStart, head.data(), head.size()), tail.data(), tail.size()));
    // The head goes at offset 0 and the tail right after the buckets. The ".writing" file is
    // renamed over the path only when all writes and the close succeed, so the path never names a
    // half-written store.
    const bool written = writeAt(m_file, head.data(), head.size(), 0) &&
                         writeAt(m_file, tail.data(), tail.size(), head.size() + dataBytes) && ::close(m_file) == 0;
    m_file = -1;
    std::error_code ec;
    if (written)
        fs::rename(m_writingPath, m_path, ec);
    if (!written || ec) {
        error = m_path.string() + ": the features could not be written";
        return false;
    }
    m_finished = true;
    return true;
}

FeatureStore::~FeatureStore()
{
    if (m_file >= 0)
        ::close(m_file);
}

bool FeatureStore::open(const fs::path& path, const std::string& revision, std::size_t tiles, std::string& error)
{
    // Any store opened before is closed first, so a failed open leaves none open.
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
    m_path = path;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (file < 0 || ::fstat(file, &status) != 0) {
        error = path.string() + ": " + reason();
        if (file >= 0)
            ::close(file);
        return false;
    }
    // Closes the file unless everything checks out.
    struct Closer {
        int file;
        bool keep = false;
        ~Closer()
        {
            if (!keep)
                ::close(file);
        }
    } closer{file};
    const auto size = static_cast<std::uint64_t>(status.st_size);
    unsigned char header[HeaderSize];
    if (size < HeaderSize || !readAt(file, header, HeaderSize, 0)) {
        error = path.string() + ": damaged (shorter than its header)";
        return false;
    }
    const unsigned char* at = header + sizeof Magic + RevisionSize;
    char own[RevisionSize] = {};
    std::copy_n(revision.begin(), std::min(revision.size(), RevisionSize), own);
    if (!std::equal(Magic, Magic + sizeof Magic, header)) {
        error = path.string() + ": not a store of features";
        return false;
    }
    // The revision is compared as the writer stored it, as the first 36 bytes zero-padded, so a
    // store made from other inputs or options is refused.
    if (!std::equal(own, own + RevisionSize, header + sizeof Magic)) {
        error = path.string() + ": made from other inputs or options";
        return false;
    }
    std::uint64_t count = 0, removed = 0, dataBytes = 0;
    get(at, count);
    get(at, m_buildings);
    get(at, m_places);
    get(at, removed);
    get(at, dataBytes);
    std::int32_t stats[4];
    for (std::int32_t& s : stats)
        get(at, s);
    m_buildingStats.read = stats[0];
    m_buildingStats.skipped = stats[1];
    m_placeStats.read = stats[2];
    m_placeStats.skipped = stats[3];
    // Every count within what the file's size allows, before any sum that could overflow.
    const std::uint64_t limit = size;
    // Each count is first bounded by the file size so the sums below cannot overflow; then the
    // size must match exactly. Example: 4 tiles, 1000 bucket bytes and 2 replaced outlines need
    // 100 + 4 * 32 + 1000 + 2 * 4 + 8 = 1244 bytes.
    if (count != tiles || count > limit / IndexEntrySize || removed > limit / 4 || dataBytes > limit ||
        m_buildings > UINT32_MAX || m_places > UINT32_MAX || removed > m_buildings ||
        HeaderSize + count * IndexEntrySize + dataBytes + removed * 4 + 8 != size) {
        error = path.string() + ": damaged (its size does not match its counts)";
        return false;
    }
    std::vector<unsigned char> index(count * IndexEntrySize), tail(removed * 4 + 8);
    m_dataStart = HeaderSize + index.size();
    if (!readAt(file, index.data(), index.size(), HeaderSize) ||
        !readAt(file, tail.data(), tail.size(), m_dataStart + dataBytes)) {
        error = path.string() + ": " + reason();
        return false;
    }
    std::uint64_t sum = 0;
    std::memcpy(&sum, tail.data() + removed * 4, 8);
    // This is the same chain as in finish: header, index, then the replaced numbers, leaving out
    // the stored checksum itself.
    if (checksum(checksum(checksum(ChecksumStart, header, HeaderSize), index.data(), index.size()), tail.data(),
                 removed * 4) != sum) {
        error = path.string() + ": damaged (its index does not match its checksum)";
        return false;
    }
    m_buckets.resize(count);
    at = index.data();
    for (Bucket& b : m_buckets) {
        get(at, b.offset);
        get(at, b.bytes);
        get(at, b.buildings);
        get(at, b.places);
        get(at, b.checksum);
        // Ordered so the subtraction never underflows: the offset is checked against the data size
        // before the length is compared with what remains.
        if (b.offset > dataBytes || b.bytes > dataBytes - b.offset) {
            error = path.string() + ": damaged (a bucket beyond its end)";
            return false;
        }
    }
    m_removed.resize(removed);
    at = tail.data();
    for (std::uint32_t& seq : m_removed)
        get(at, seq);
    // The replaced numbers must be below the building count and strictly ascending, which read's
    // binary search relies on.
    for (std::size_t k = 0; k < m_removed.size(); ++k)
        if (m_removed[k] >= m_buildings || (k > 0 && m_removed[k] <= m_removed[k - 1])) {
            error = path.string() + ": damaged (the outlines that parts replaced)";
            return false;
        }
    // Only now does the Closer leave the descriptor open, handing it over to m_file.
    closer.keep = true;
    m_file = file;
    return true;
}

bool FeatureStore::read(std::size_t tile, std::vector<Footprint>& buildings, std::vector<Place>& places,
                        std::string& error) const
{
    buildings.clear();
    places.clear();
    if (m_file < 0 || tile >= m_buckets.size()) {
        error = m_path.string() + ": no bucket for tile " + std::to_string(tile);
        return false;
    }
    const Bucket& b = m_buckets[tile];
    std::vector<unsigned char> bytes(b.bytes);
    std::vector<std::pair<std::uint32_t, Footprint>> own;
    std::vector<std::pair<std::uint32_t, Place>> ownPlaces;
    // The bucket's own checksum is checked before decoding, so damage shows up as an error that
    // says to import again.
    if (!readAt(m_file, bytes.data(), bytes.size(), m_dataStart + b.offset) ||
        checksum(ChecksumStart, bytes.data(), bytes.size()) != b.checksum ||
        !decodeBucket(bytes, b.buildings, b.places, own, &ownPlaces)) {
        error = m_path.string() + ": damaged (the features of tile " + std::to_string(tile) +
                "); remove it and import again";
        return false;
    }
    const std::uint64_t standing = this->buildings();
    for (auto& [seq, building] : own) {
        // gone points at the first replaced number not below seq, so its distance from the start
        // counts the replaced numbers before seq. Example: with replaced {2, 5} and seq 7 that
        // distance is 2, so featureID is 7 + 1 - 2 = 6; seq 5 itself is skipped.
        const auto gone = std::lower_bound(m_removed.begin(), m_removed.end(), seq);
        if (seq >= m_buildings || (gone != m_removed.end() && *gone == seq))
            continue;
        // Numbered from 1 in read order among the buildings that stand.
        building.featureID = seq + 1 - static_cast<std::uint64_t>(gone - m_removed.begin());
        buildings.push_back(std::move(building));
    }
    for (auto& [seq, place] : ownPlaces) {
        if (seq >= m_places)
            continue;
        // Places are numbered after the count that buildings() reports, continuing from 1 in their
        // own read order.
        place.featureID = standing + seq + 1;
        places.push_back(std::move(place));
    }
    return true;
}

} // namespace tamov::import
