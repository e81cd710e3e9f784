/*
 * Turns a directory of files into the engine's archives: a WAD, a table of contents with big
 * files, or a table with one loose file per chunk. pkCollectFiles reads the directory under
 * normalised names; pkBuildWad takes those files directly, while pkChunksFromFiles first pairs
 * them into chunks for the other builders. These pass each chunk through pkPackChunk, which either
 * copies the bytes or has pkCompressSubChunk cut them into deflated blocks and pieces. Records go
 * out in ascending key order, and failures return false with a message in the caller's error
 * string.
 */
#include "PK_Packer.h"

#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "FileIO/FI_Wad.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Writes the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void pkPut32(pkBytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Pads with zeros up to the next multiple, counted from the start of this buffer, and adds nothing
// when the size is already a multiple. The alignment must not be zero.
void pkAlign(pkBytes& out, size_t alignment)
{
    while (out.size() % alignment != 0)
        out.push_back(0);
}

void pkAppend(pkBytes& out, const pkBytes& data)
{
    const size_t at = out.size();
    out.resize(at + data.size());
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!data.empty())
        std::memcpy(out.data() + at, data.data(), data.size());
}

// Copies the record's memory as it stands, so the struct's field order, padding and host byte
// order become the file format. Record must be trivially copyable, and changing a field of such a
// struct changes the output.
template <typename Record>
void pkPutRecord(pkBytes& out, const Record& record)
{
    const size_t at = out.size();
    out.resize(at + sizeof(record));
    std::memcpy(out.data() + at, &record, sizeof(record));
}

// Keys of names under a seed, refusing two names with one key.
bool pkCheckKeys(const std::vector<std::string>& names, uint32_t seed, std::vector<uint32_t>& keys,
                 std::string& error)
{
    // Maps each key to the name that first produced it, so the message can show both names. The
    // pointers refer into the caller's vector, which stays unchanged during the call. The same
    // name given twice is refused as well.
    std::map<uint32_t, const std::string*> seen;
    keys.clear();
    for (const std::string& name : names)
    {
        uint32_t key = fiNormaliseName(seed, name.c_str());
        auto found = seen.find(key);
        if (found != seen.end())
        {
            error = "\"" + name + "\" and \"" + *found->second + "\" have the same name key";
            return false;
        }
        seen.emplace(key, &name);
        // Keys stay in the order of the names, so keys[i] belongs to names[i]; sorting is left to
        // pkOrderByKey.
        keys.push_back(key);
    }
    return true;
}

// Order of records by unsigned key.
std::vector<size_t> pkOrderByKey(const std::vector<uint32_t>& keys)
{
    std::vector<size_t> order(keys.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indices rather than keys, so callers can reach the matching entry and data through one
    // number: keys 30, 10, 20 give the order 1, 2, 0. The callers have already refused equal keys,
    // so the unstable sort has one possible result.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    return order;
}

void pkPutTocHeader(pkBytes& toc, const pkTocOptions& options, uint32_t chunkCount)
{
    fiTableOfContents header;
    // The version takes the top byte of the identifier word, so fiTocIdent has to leave those
    // eight bits clear.
    header.m_ident = fiTocIdent | (static_cast<uint32_t>(options.m_version) << 24);
    header.m_chunkCount = chunkCount;
    // Matches the single name that pkPutBigFileName appends after the entries. Continuation files
    // get no name here; their number is kept in the header of the first big file.
    header.m_bigFileCount = 1;
    header.m_seed = options.m_seed;
    pkPutRecord(toc, header);
}

void pkPutBigFileName(pkBytes& toc, const pkTocOptions& options)
{
    // The length is a single byte, which is why pkCheckTocOptions limits the name to 255
    // characters. The zero added for versions other than 0 is not included in that length.
    toc.push_back(static_cast<uint8_t>(options.m_bigFileName.size()));
    toc.insert(toc.end(), options.m_bigFileName.begin(), options.m_bigFileName.end());
    if (options.m_version != 0)
        toc.push_back(0);
}

// The engine refuses a table larger than its buffer: so does the packer.
bool pkCheckTocSize(const pkBytes& toc, std::string& error)
{
    const size_t body = toc.size() - fiTocHeaderSize;
    if (body <= pkMaxTocBodySize())
        return true;
    error = "the table of contents needs " + std::to_string(body) + " bytes after its header, the engine loads at most " +
            std::to_string(pkMaxTocBodySize());
    return false;
}

bool pkCheckTocOptions(const std::vector<pkChunk>& chunks, const pkTocOptions& options, std::string& error)
{
    if (options.m_bigFileName.empty() || options.m_bigFileName.size() > 255)
    {
        error = "the big-file name must have 1 to 255 characters";
        return false;
    }
    if (options.m_firstIndex < 0 || options.m_firstIndex >= fiMaxBigFiles)
    {
        error = "the first big-file index must lie in 0 ... 127";
        return false;
    }
    for (const pkChunk& chunk : chunks)
    {
        // Table entries hold unpacked sizes in 32 bits, so this check has to come before the
        // builders narrow them.
        if (chunk.m_main.size() > UINT32_MAX || chunk.m_video.size() > UINT32_MAX)
        {
            error = "chunk \"" + chunk.m_name + "\" is larger than 4 GiB";
            return false;
        }
    }
    return true;
}
}

// Folds both kinds of slash into one '/' and lower-cases ASCII letters only, independent of the
// locale; other bytes pass unchanged. "Data\\Foo//BAR" becomes "data/foo/bar". A leading separator
// is kept as a single '/'.
std::string pkEngineName(const std::string& path)
{
    std::string name;
    bool previousSeparator = false;
    for (char c : path)
    {
        if (c == '/' || c == '\\')
        {
            if (!previousSeparator)
                name.push_back('/');
            previousSeparator = true;
            continue;
        }
        previousSeparator = false;
        name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return name;
}

bool pkReadFile(const std::string& path, pkBytes& data, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        error = "cannot open \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    data.clear();
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        data.insert(data.end(), buffer, buffer + got);
    const bool ok = !std::ferror(file);
    // Saved before fclose, which may overwrite errno. When reading fails part-way, data still
    // holds the bytes read so far, so callers must look at the result first.
    const int reason = errno;
    std::fclose(file);
    if (!ok)
        error = "cannot read \"" + path + "\": " + std::strerror(reason);
    return ok;
}

// Takes the limit from the engine's own startup defaults, so packer and engine agree without a
// second constant. It covers the bytes after the table header, which pkCheckTocSize subtracts
// before comparing.
size_t pkMaxTocBodySize()
{
    fiStartupOptions options;
    fiStartupOptions_SetDefaults(&options);
    return static_cast<size_t>(options.m_tocSizeBytes);
}

bool pkCollectFiles(const std::string& directory, std::vector<pkFile>& files, std::string& error,
                    const std::string& skip)
{
    std::error_code code;
    // The file skipped is the output's file (device and inode), however it is named.
    struct stat skipped;
    // If the path to skip is empty or does not exist yet, nothing is skipped. The flag also guards
    // the stat buffer, which is filled in only when stat succeeds.
    const bool skipping = !skip.empty() && stat(skip.c_str(), &skipped) == 0;
    if (!fs::is_directory(directory, code))
    {
        error = "\"" + directory + "\" is not a directory";
        return false;
    }
    std::vector<std::pair<std::string, fs::path>> found;
    // The iterator reports failures through the error code instead of throwing. An error ends the
    // walk and is turned into a message after the loop, so a partial listing is not accepted.
    for (fs::recursive_directory_iterator it(directory, code), end; !code && it != end; it.increment(code))
    {
        if (!it->is_regular_file(code))
            continue;
        struct stat entry;
        if (skipping && stat(it->path().c_str(), &entry) == 0 && entry.st_dev == skipped.st_dev &&
            entry.st_ino == skipped.st_ino)
            continue;
        std::string relative = fs::relative(it->path(), directory, code).generic_string();
        found.emplace_back(pkEngineName(relative), it->path());
    }
    if (code)
    {
        error = "cannot list \"" + directory + "\": " + code.message();
        return false;
    }
    // Directory order is unspecified, so sorting gives the same output for the same tree. It also
    // brings equal names together, letting the next loop find clashes such as "A.txt" and "a.txt"
    // by comparing neighbours.
    std::sort(found.begin(), found.end());
    for (size_t i = 1; i < found.size(); ++i)
    {
        if (found[i].first == found[i - 1].first)
        {
            error = "two files are named \"" + found[i].first + "\" once lower-cased";
            return false;
        }
    }
    // The caller's list is left alone until listing and name checks have passed. A read failure
    // below can still leave it partly filled.
    files.clear();
    for (auto& [name, path] : found)
    {
        pkFile file;
        file.m_name = name;
        if (!pkReadFile(path.string(), file.m_data, error))
            return false;
        files.push_back(std::move(file));
    }
    return true;
}

// Joins "x" and "x.vram" into one chunk named "x", in whichever order they arrive, the second file
// supplying the video part. A lone "x.vram" yields a chunk with an empty main part. The map also
// returns the chunks sorted by name.
std::vector<pkChunk> pkChunksFromFiles(const std::vector<pkFile>& files)
{
    static const std::string vram = ".vram";
    std::map<std::string, pkChunk> chunks;
    for (const pkFile& file : files)
    {
        // The strict comparison keeps a file called just ".vram" as an ordinary chunk instead of
        // giving it an empty name.
        const bool video = file.m_name.size() > vram.size() &&
                           file.m_name.compare(file.m_name.size() - vram.size(), vram.size(), vram) == 0;
        std::string name = video ? file.m_name.substr(0, file.m_name.size() - vram.size()) : file.m_name;
        pkChunk& chunk = chunks[name];
        chunk.m_name = name;
        (video ? chunk.m_video : chunk.m_main) = file.m_data;
    }
    std::vector<pkChunk> result;
    for (auto& entry : chunks)
        result.push_back(std::move(entry.second));
    return result;
}

bool pkBuildWad(const std::vector<pkFile>& files, pkBytes& wad, std::string& error)
{
    std::vector<std::string> names;
    for (const pkFile& file : files)
    {
        if (file.m_data.size() > UINT32_MAX)
        {
            error = "\"" + file.m_name + "\" is larger than 4 GiB";
            return false;
        }
        names.push_back(file.m_name);
    }
    std::vector<uint32_t> keys;
    // WAD keys use seed 0, unlike the tables of contents, which take their seed from the options.
    if (!pkCheckKeys(names, 0, keys, error))
        return false;
    const std::vector<size_t> order = pkOrderByKey(keys);

    const uint32_t count = static_cast<uint32_t>(files.size());
    // Data begins after the count and the whole entry table, so every offset can be worked out
    // before a byte is written. The sum is 64-bit so that it can pass 4 GiB.
    uint64_t position = fiWadHeaderSize + static_cast<uint64_t>(count) * sizeof(fiWadEntry);
    std::vector<fiWadEntry> entries;
    for (size_t index : order)
    {
        // Offsets are stored in units of the alignment, so each file must start on a multiple. If
        // the alignment were 2048, position 2050 would round up to 4096 and be stored as 2. An
        // empty file still gets an entry, sharing its offset with the file after it.
        position = (position + fiWadAlignment - 1) / fiWadAlignment * fiWadAlignment;
        if (position / fiWadAlignment > UINT32_MAX)
        {
            error = "the WAD is larger than its 32-bit offsets can address";
            return false;
        }
        fiWadEntry entry = {};
        entry.m_key = keys[index];
        entry.m_offset = static_cast<uint32_t>(position / fiWadAlignment);
        entry.m_size = static_cast<uint32_t>(files[index].m_data.size());
        entries.push_back(entry);
        position += entry.m_size;
    }

    wad.clear();
    pkPut32(wad, count);
    for (const fiWadEntry& entry : entries)
        pkPutRecord(wad, entry);
    // Must repeat the order and padding used when the offsets were computed; a change to one loop
    // without the other makes the entries point at the wrong bytes.
    for (size_t i = 0; i < order.size(); ++i)
    {
        pkAlign(wad, fiWadAlignment);
        pkAppend(wad, files[order[i]].m_data);
    }
    return true;
}

bool pkBuildBigFileToc(const std::vector<pkChunk>& chunks, const pkTocOptions& options, pkBytes& toc,
                       std::vector<pkBytes>& bigFiles, std::string& error)
{
    if (!pkCheckTocOptions(chunks, options, error))
        return false;
    std::vector<std::string> names;
    for (const pkChunk& chunk : chunks)
        names.push_back(chunk.m_name);
    std::vector<uint32_t> keys;
    if (!pkCheckKeys(names, options.m_seed, keys, error))
        return false;

    // Lay the chunks out in name order, starting a continuation file when the limit is passed.
    bigFiles.assign(1, pkBytes());
    // Reserves the header's place at the start of the first file with a continuation count of 0.
    // The real count is known only after the layout and is copied over it then.
    fiBigFileHeader header = {fiBigIdent | (1u << 24), options.m_firstIndex, 0};
    pkPutRecord(bigFiles[0], header);
    std::vector<fiTocEntry> entries(chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        const pkChunk& chunk = chunks[i];
        pkPackedSubChunk main;
        pkPackedSubChunk video;
        if (!pkPackChunk(chunk, main, video, error))
            return false;
        const uint64_t size = main.m_bytes.size() + video.m_bytes.size();
        pkBytes* file = &bigFiles.back();
        pkAlign(*file, fiWadAlignment);
        // In the first file the header and its padding take up the first aligned unit, so data
        // starts one unit in; continuation files have no header and start at 0. A file holding no
        // chunk yet accepts one of any size, which prevents empty files but lets a single large
        // chunk exceed the limit.
        const size_t dataStart = bigFiles.size() == 1 ? fiWadAlignment : 0;
        // Compares packed sizes, and a limit of 0 means no splitting. With a limit of 1 MiB, a 700
        // KiB chunk followed by one of 400 KiB sends the second to a new file. Chunks are not
        // divided between files.
        if (options.m_bigFileLimit > 0 && file->size() > dataStart && file->size() + size > options.m_bigFileLimit)
        {
            bigFiles.emplace_back();
            file = &bigFiles.back();
        }
        const int32_t number = static_cast<int32_t>(bigFiles.size()) - 1;
        if (number > pkMaxContinuations || options.m_firstIndex + number >= fiMaxBigFiles)
        {
            error = "the chunks need more continuation files than the naming allows; raise the big-file limit";
            return false;
        }
        if (file->size() / fiWadAlignment > UINT32_MAX)
        {
            error = "a big file is larger than its 32-bit offsets can address";
            return false;
        }
        fiTocEntry& entry = entries[i];
        entry = {};
        entry.m_key = keys[i];
        entry.m_offset = static_cast<uint32_t>(file->size() / fiWadAlignment);
        entry.m_bigFile = options.m_firstIndex + number;
        // The entry records the unpacked size; the packed size of the first piece goes in the
        // field beside it, 0 for a chunk left uncompressed.
        entry.m_size0 = static_cast<uint32_t>(chunk.m_main.size());
        entry.m_firstPiece0 = main.m_firstPiece;
        entry.m_size1 = static_cast<uint32_t>(chunk.m_video.size());
        entry.m_firstPiece1 = video.m_firstPiece;
        pkAppend(*file, main.m_bytes);
        pkAppend(*file, video.m_bytes);
    }
    header.m_continuations = static_cast<int32_t>(bigFiles.size()) - 1;
    std::memcpy(bigFiles[0].data(), &header, sizeof(header));

    toc.clear();
    pkPutTocHeader(toc, options, static_cast<uint32_t>(chunks.size()));
    // Chunks lie in the big files in the order given, but their entries are written by ascending
    // key. Only the table is sorted, so the offsets stay valid.
    for (size_t index : pkOrderByKey(keys))
        pkPutRecord(toc, entries[index]);
    pkPutBigFileName(toc, options);
    return pkCheckTocSize(toc, error);
}

bool pkBuildLooseToc(const std::vector<pkChunk>& chunks, const pkTocOptions& options, pkBytes& toc,
                     std::string& error, std::vector<pkBytes>* chunkFiles)
{
    if (!pkCheckTocOptions(chunks, options, error))
        return false;
    std::vector<std::string> names;
    for (const pkChunk& chunk : chunks)
        names.push_back(chunk.m_name);
    std::vector<uint32_t> keys;
    if (!pkCheckKeys(names, options.m_seed, keys, error))
        return false;
    std::vector<fiTocEntry> entries(chunks.size());
    if (chunkFiles != nullptr)
        chunkFiles->assign(chunks.size(), pkBytes());
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        pkPackedSubChunk main;
        pkPackedSubChunk video;
        // Packing is done even when no chunk files are wanted, because the table needs the
        // first-piece sizes that only packing reveals.
        if (!pkPackChunk(chunks[i], main, video, error))
            return false;
        fiTocEntry& entry = entries[i];
        // Leaves the offset at zero, since each loose chunk has a file of its own.
        entry = {};
        entry.m_key = keys[i];
        entry.m_bigFile = 0;   // the one big-file name: the directory of the chunk files
        entry.m_size0 = static_cast<uint32_t>(chunks[i].m_main.size());
        entry.m_firstPiece0 = main.m_firstPiece;
        entry.m_size1 = static_cast<uint32_t>(chunks[i].m_video.size());
        entry.m_firstPiece1 = video.m_firstPiece;
        if (chunkFiles != nullptr)
        {
            // The chunk files are parallel to the input chunks, not to the key-sorted table.
            // Header words 2 and 5 repeat the two unpacked sizes from the entry; main bytes follow
            // the header, then video bytes with no padding added between them.
            pkBytes& file = (*chunkFiles)[i];
            fiChunkFileHeader header = {};
            header.m_words[2] = entry.m_size0;
            header.m_words[5] = entry.m_size1;
            pkPutRecord(file, header);
            pkAppend(file, main.m_bytes);
            pkAppend(file, video.m_bytes);
        }
    }
    toc.clear();
    pkPutTocHeader(toc, options, static_cast<uint32_t>(chunks.size()));
    for (size_t index : pkOrderByKey(keys))
        pkPutRecord(toc, entries[index]);
    pkPutBigFileName(toc, options);
    return pkCheckTocSize(toc, error);
}

// Writes the same layout as the files from pkBuildLooseToc, for one chunk and without a table; a
// change to either has to be made in both. The output is cleared only after packing succeeds.
bool pkBuildChunkFile(const pkChunk& chunk, pkBytes& file, std::string& error)
{
    pkPackedSubChunk main;
    pkPackedSubChunk video;
    if (!pkPackChunk(chunk, main, video, error))
        return false;
    fiChunkFileHeader header = {};
    header.m_words[2] = static_cast<uint32_t>(chunk.m_main.size());
    header.m_words[5] = static_cast<uint32_t>(chunk.m_video.size());
    file.clear();
    pkPutRecord(file, header);
    pkAppend(file, main.m_bytes);
    pkAppend(file, video.m_bytes);
    return true;
}

// Reports failure as an empty result and drops the message. A successful file always holds at
// least its header, so empty cannot be mistaken for an empty chunk.
pkBytes pkBuildChunkFile(const pkChunk& chunk)
{
    pkBytes file;
    std::string error;
    if (!pkBuildChunkFile(chunk, file, error))
        file.clear();
    return file;
}

// "out/game" gives "out", and a bare "game" gives "." so that the result can be used as a
// directory.
std::string pkLooseChunkDirectory(const std::string& base)
{
    const std::string parent = fs::path(base).parent_path().generic_string();
    return parent.empty() ? std::string(".") : parent;
}

// ---------------------------------------------------------------------------
// Compression

namespace
{
struct pkBlock
{
    pkBytes m_bytes;          // packed, or the output itself when stored
    uint16_t m_tableLength;   // 0: stored
};

// Rounds up to a whole number of alignment units: if the unit were 16, 20 would become 32 and 32
// would stay 32.
size_t pkPadded(size_t length)
{
    return (length + fiAsync_BlockAlignment - 1) / fiAsync_BlockAlignment * fiAsync_BlockAlignment;
}

bool pkDeflateBlock(const uint8_t* data, size_t length, pkBlock& block, std::string& error)
{
    z_stream stream = {};
    // The negative window size asks zlib for raw deflate with a 32 KiB window, without zlib's
    // header or checksum, so a reader must inflate it with raw settings too.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    {
        error = "zlib cannot start a raw deflate stream";
        return false;
    }
    // Sized from the initialised stream's own bound, so one deflate call with Z_FINISH can
    // complete the block.
    pkBytes out(deflateBound(&stream, static_cast<uLong>(length)));
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(length);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const size_t packed = out.size() - stream.avail_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
    {
        error = "zlib cannot deflate a block";
        return false;
    }
    // A block that does not shrink is stored: a packed length equal to the output length would
    // read as stored, and the table holds 16 bits.
    if (packed >= length || packed > 0xFFFF)
    {
        block.m_bytes.assign(data, data + length);
        block.m_tableLength = 0;
    }
    else
    {
        out.resize(packed);
        block.m_bytes = std::move(out);
        block.m_tableLength = static_cast<uint16_t>(packed);
    }
    return true;
}

// Cuts the padded blocks into pieces for a header of the given piece count; returns the index of
// the first block of each piece.
std::vector<size_t> pkCutPieces(const std::vector<pkBlock>& blocks, size_t headerBytes)
{
    std::vector<size_t> starts(1, 0);
    // The first piece shares its space with the header. The header must not be larger than that
    // space, because the unsigned subtraction would wrap round to a huge room.
    size_t room = fiAsync_MaxFirstPieceSize - headerBytes;
    size_t used = 0;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const size_t length = pkPadded(blocks[i].m_bytes.size());
        // Blocks stay whole: one that does not fit opens the next piece. With a first room of 100
        // and padded lengths 60, 30 and 20, the third would reach 110, so the starts are 0 and 2.
        if (used + length > room)
        {
            starts.push_back(i);
            room = fiAsync_MaxPieceSize;
            used = 0;
        }
        used += length;
    }
    return starts;
}
}

bool pkCompressSubChunk(const pkBytes& data, pkPackedSubChunk& packed, std::string& error)
{
    packed = pkPackedSubChunk();
    if (data.empty())
        return true;
    if (data.size() > UINT32_MAX)
    {
        error = "a sub-chunk is larger than 4 GiB";
        return false;
    }
    // Rounds up so that a short last block is counted. If the block size were 32768, 70000 bytes
    // would make three blocks of 32768, 32768 and 4464. Each is deflated on its own, without
    // reference to its neighbours.
    std::vector<pkBlock> blocks((data.size() + fiAsync_BlockSize - 1) / fiAsync_BlockSize);
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const size_t start = i * fiAsync_BlockSize;
        const size_t length = std::min<size_t>(fiAsync_BlockSize, data.size() - start);
        if (!pkDeflateBlock(data.data() + start, length, blocks[i], error))
            return false;
    }

    // The piece count fixes the header size, which fixes the room of the first piece: grow the
    // count until the cut agrees with it.
    size_t pieces = 1;
    size_t headerBytes = 0;
    std::vector<size_t> starts;
    for (;;)
    {
        // Four bytes for the piece count and for the size of each piece after the first, then two
        // per block: 2 pieces and 5 blocks take 8 + 10 = 18 bytes before padding. The count rises
        // on each retry, so the loop ends either in agreement or at this limit.
        headerBytes = pkPadded(4 * pieces + 2 * blocks.size());
        if (headerBytes > fiAsync_PieceHeaderSize)
        {
            error = "a sub-chunk of " + std::to_string(data.size()) + " bytes needs a piece header of " +
                    std::to_string(headerBytes) + " bytes, more than " + std::to_string(fiAsync_PieceHeaderSize);
            return false;
        }
        starts = pkCutPieces(blocks, headerBytes);
        if (starts.size() <= pieces)
            break;
        pieces = starts.size();
    }
    // The cut may need fewer pieces than were assumed. The header then shrinks or stays equal, so
    // the first piece still fits and the cut remains valid.
    pieces = starts.size();
    headerBytes = pkPadded(4 * pieces + 2 * blocks.size());

    std::vector<pkBytes> pieceBytes(pieces);
    for (size_t p = 0; p < pieces; ++p)
    {
        const size_t end = p + 1 < pieces ? starts[p + 1] : blocks.size();
        for (size_t i = starts[p]; i < end; ++i)
        {
            pkAppend(pieceBytes[p], blocks[i].m_bytes);
            // Every block is padded, the last included, which matches the lengths pkCutPieces
            // added up. As the header is padded to the same unit, blocks stay aligned within the
            // whole sub-chunk too.
            pkAlign(pieceBytes[p], fiAsync_BlockAlignment);
        }
    }
    pkBytes& out = packed.m_bytes;
    pkPut32(out, static_cast<uint32_t>(pieces));
    // Starts at 1 because the first piece's size is not in this table; it is returned in
    // m_firstPiece, and the builders store it in the table of contents.
    for (size_t p = 1; p < pieces; ++p)
        pkPut32(out, static_cast<uint32_t>(pieceBytes[p].size()));
    for (const pkBlock& block : blocks)
    {
        out.push_back(static_cast<uint8_t>(block.m_tableLength));
        out.push_back(static_cast<uint8_t>(block.m_tableLength >> 8));
    }
    pkAlign(out, fiAsync_BlockAlignment);
    pkAppend(out, pieceBytes[0]);
    // Taken before the later pieces are appended, so it covers the header, its padding and the
    // first piece's blocks.
    packed.m_firstPiece = static_cast<uint32_t>(out.size());
    for (size_t p = 1; p < pieces; ++p)
        pkAppend(out, pieceBytes[p]);
    return true;
}

bool pkPackChunk(const pkChunk& chunk, pkPackedSubChunk& main, pkPackedSubChunk& video, std::string& error)
{
    if (!chunk.m_compress)
    {
        // A first-piece size of 0 goes with bytes copied unchanged, with no piece header or block
        // table in front of them.
        main = pkPackedSubChunk{chunk.m_main, 0};
        video = pkPackedSubChunk{chunk.m_video, 0};
        return true;
    }
    if (!pkCompressSubChunk(chunk.m_main, main, error) || !pkCompressSubChunk(chunk.m_video, video, error))
    {
        error = "chunk \"" + chunk.m_name + "\": " + error;
        return false;
    }
    return true;
}
