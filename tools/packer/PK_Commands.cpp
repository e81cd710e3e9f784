/*
 * Runs the packer's command line: pkMain picks a handler by the first argument and passes it the
 * rest. The building commands collect source files, turn them into a WAD or into a table with its
 * chunks in memory, and write to disk only once everything is built. The reading commands go
 * through the engine's own file system, held by a pkFileSystem object for the length of a command,
 * so what they show is what the engine reads. That engine state is global, so each step (start,
 * open or load, look up, read) depends on the one before it. Exit codes are 0 for success, 1 for a
 * failure and 2 for a misused command line or a refused output.
 */
#include "PK_Packer.h"

#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "FileIO/FI_Wad.h"
#include "Job/JOB_Manager.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Goes to stderr because dump may be sending file bytes to stdout. It only prints; callers return
// 2 themselves.
void pkUsage()
{
    std::fprintf(stderr,
                 "usage:\n"
                 "  twpack wad <source-dir> <output.wad.w32>\n"
                 "  twpack toc [options] <source-dir> <output-base>\n"
                 "      writes <output-base>.toc.w32, <output-base>.big.w32 and continuation files\n"
                 "      <output-base>1.big.w32 ... when --big-limit is passed\n"
                 "  twpack chunks [options] <source-dir> <output-base>\n"
                 "      writes <output-base>.toc.w32 and one loose chunk file per chunk beside it (the\n"
                 "      engine reads chunk <name> of table <dir>/<big>.toc.w32 from <dir>/<name>)\n"
                 "  twpack list <file.wad.w32 | base.toc.w32>\n"
                 "  twpack dump [--stored] <file.wad.w32 | base.toc.w32> <name> [<output>]\n"
                 "      --stored: a chunk as the table stores it: its sizes and first-piece sizes\n"
                 "      (four 32-bit words), then its bytes as they lie in the big file\n"
                 "options of toc and chunks:\n"
                 "  --seed N          name seed of the table (its low byte is used)\n"
                 "  --version 0|1     1: big-file names end in a zero byte (default)\n"
                 "  --first-index I   big-file index of the first big file (default 0)\n"
                 "  --big-limit BYTES start a continuation file beyond this size (default: none)\n"
                 "  --add NAME=FILE   add FILE as the chunk NAME\n"
                 "  --compress NAME   store chunk NAME as compressed pieces (\"*\": every chunk)\n"
                 "A source file named <x>.vram is the video-memory part of chunk <x>.\n");
}

// Accepts a whole string only. Base 0 lets the prefix choose the radix: "16" and "0x10" both give
// 16, while "010" gives 8. An empty string or one with a tail such as "12k" is refused. The value
// may have been overwritten even when the result is false.
bool pkParseNumber(const char* text, uint64_t& value)
{
    // strtoull would wrap a negative number round to a huge one.
    if (std::strchr(text, '-') != nullptr)
        return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so a stale error would
    // otherwise reject a good number.
    errno = 0;
    value = std::strtoull(text, &end, 0);
    return end != text && *end == '\0' && errno == 0;
}

// pkDumpChunk compares the name of the table's folder with the table's own name, which a bare
// relative path could not supply. The ".." parts are folded as text, without looking at the disk;
// if the current folder cannot be found, the path comes back as given.
std::string pkAbsolute(const std::string& path)
{
    std::error_code code;
    fs::path absolute = fs::absolute(path, code);
    return code ? path : absolute.lexically_normal().generic_string();
}

bool pkEndsWith(const std::string& text, const char* tail)
{
    size_t length = std::strlen(tail);
    // The length test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than its tail.
    return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

// Starts the engine's file system for reading packed files (chunkSource 0 for WADs). When the
// caller has started it already with that chunk source (a program that reads many files, such as
// a fuzz target), that one is used and reset afterwards; it must have room for the tables read.
class pkFileSystem
{
public:
    // A tocBytes of 0 keeps the engine's default table size. A WAD reader passes
    // fiChunkSource_None and can borrow a started system of any chunk source; the table readers
    // need an exact match.
    explicit pkFileSystem(int32_t chunkSource, uint64_t tocBytes = 0, int32_t requests = 0)
        : m_borrowed(fiSystem_IsStarted() &&
                     (chunkSource == fiChunkSource_None || fiAsync_GetChunkSource() == chunkSource))
    {
        // A borrowed system keeps the settings it was started with: tocBytes and requests have no
        // effect on it.
        if (m_borrowed)
            return;
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = chunkSource;
        options.m_maxAsyncRequests = requests;
        // Room for the table at hand (its file size bounds it), whatever the engine's limit.
        if (tocBytes > 0)
            options.m_tocSizeBytes = static_cast<int32_t>(tocBytes < INT32_MAX ? tocBytes : INT32_MAX);
        fiSystem_Startup(&options);
    }
    // Runs on every return path of the commands, so an early error return needs no clean-up of its
    // own. A system started here is shut down; a borrowed one stays up, but its WAD and async
    // state are cleared for the next reader.
    ~pkFileSystem()
    {
        if (!m_borrowed)
        {
            fiSystem_Shutdown();
            return;
        }
        fiCloseWad();
        fiAsync_Reset();
    }
    // A copy would shut the same engine system down twice.
    pkFileSystem(const pkFileSystem&) = delete;
    pkFileSystem& operator=(const pkFileSystem&) = delete;

private:
    // Fixed at construction, before any startup: asking fiSystem_IsStarted again in the destructor
    // could not tell an owned system from a borrowed one.
    bool m_borrowed;
};

// Returns the exit code, so that callers can report and leave in one statement.
int pkFail(const std::string& error)
{
    std::fprintf(stderr, "twpack: %s\n", error.c_str());
    return 1;
}

int pkCommandWad(int argc, char** argv)
{
    if (argc != 2)
    {
        pkUsage();
        return 2;
    }
    // The output may lie in the folder packed (it is left out of it), but may not be a file of it.
    std::string error;
    std::vector<pkFile> files;
    pkBytes wad;
    // The steps run left to right and stop at the first that fails, so error holds that step's
    // message and the output is not written unless the whole WAD was built.
    if (!pkCollectFiles(argv[0], files, error, argv[1]) || !pkBuildWad(files, wad, error) ||
        !tlWriteFile(argv[1], wad, error))
        return pkFail(error);
    std::printf("twpack: %s: %zu files, %zu bytes\n", argv[1], files.size(), wad.size());
    return 0;
}

// Serves both "toc" and "chunks"; loose selects one file per chunk instead of big files. Options
// come first, each with exactly one value, and parsing stops at the first argument that does not
// begin with "--".
int pkCommandToc(int argc, char** argv, bool loose)
{
    pkTocOptions options;
    std::vector<std::pair<std::string, std::string>> extra;
    std::vector<std::string> compressed;
    int i = 0;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i)
    {
        uint64_t value = 0;
        const char* option = argv[i];
        if (i + 1 >= argc)
        {
            pkUsage();
            return 2;
        }
        const char* argument = argv[++i];
        // --add and --compress take text, so they are handled before the number parsing that the
        // remaining options share.
        if (std::strcmp(option, "--add") == 0)
        {
            const char* equals = std::strchr(argument, '=');
            if (equals == nullptr)
                return pkFail(std::string("--add needs NAME=FILE, not ") + argument);
            // Splits at the first '=': "a=b=c" adds the file "b=c" as chunk "a", so a path may
            // contain '=' but a name may not.
            extra.emplace_back(std::string(argument, equals), equals + 1);
            continue;
        }
        if (std::strcmp(option, "--compress") == 0)
        {
            // Names are put in engine form here because they are compared with the chunks' names
            // by plain equality further down; "*" has to stay as it is to be recognised.
            compressed.push_back(std::strcmp(argument, "*") == 0 ? std::string("*") : pkEngineName(argument));
            continue;
        }
        if (!pkParseNumber(argument, value))
            return pkFail(std::string("bad number for ") + option + ": " + argument);
        // A range test is part of its option's condition, so "--version 256" matches no branch and
        // ends in the last one, which is why that message says "option or value".
        if (std::strcmp(option, "--seed") == 0)
            options.m_seed = static_cast<uint32_t>(value);
        else if (std::strcmp(option, "--version") == 0 && value <= 255)
            options.m_version = static_cast<uint8_t>(value);
        else if (std::strcmp(option, "--first-index") == 0 && value < fiMaxBigFiles)
            options.m_firstIndex = static_cast<int32_t>(value);
        else if (std::strcmp(option, "--big-limit") == 0)
            options.m_bigFileLimit = value;
        else
            return pkFail(std::string("unknown option or value: ") + option + " " + argument);
    }
    if (argc - i != 2)
    {
        pkUsage();
        return 2;
    }
    const std::string source = argv[i];
    const std::string base = argv[i + 1];
    // Only the last path component is given to the table's options: for "out/data" that is "data",
    // while the files themselves are written under the full base.
    options.m_bigFileName = fs::path(base).filename().string();

    std::string error;
    std::vector<pkFile> files;
    if (!pkCollectFiles(source, files, error))
        return pkFail(error);
    // Each added file joins the list before the next is checked, so a name that repeats a
    // collected file or an earlier --add is refused either way.
    for (auto& [name, path] : extra)
    {
        pkFile file;
        file.m_name = pkEngineName(name);
        for (const pkFile& other : files)
        {
            if (other.m_name == file.m_name)
                return pkFail("--add names \"" + file.m_name + "\" a second time");
        }
        if (!pkReadFile(path, file.m_data, error))
            return pkFail(error);
        files.push_back(std::move(file));
    }
    // From here on names are those of chunks, not files: a file and its ".vram" partner have
    // become one chunk, which is what --compress marks.
    std::vector<pkChunk> chunks = pkChunksFromFiles(files);
    for (const std::string& name : compressed)
    {
        bool found = false;
        for (pkChunk& chunk : chunks)
        {
            if (name == "*" || chunk.m_name == name)
            {
                chunk.m_compress = true;
                found = true;
            }
        }
        // A misspelt name is an error rather than a chunk silently left uncompressed. "*" is
        // accepted even when there are no chunks.
        if (!found && name != "*")
            return pkFail("--compress names no chunk: " + name);
    }

    // Every output is written first; the table of contents replaces the old one last. None may
    // be one of the inputs (the folder packed, a file added).
    std::vector<std::string> inputs = {source};
    for (const auto& [name, path] : extra)
        inputs.push_back(path);
    pkBytes toc;
    // The two lists run in parallel: paths[k] receives contents[k]. Both branches below must leave
    // them equally long and in the same order, or bytes would go to the wrong file.
    std::vector<std::string> paths;
    std::vector<pkBytes> contents;
    if (loose)
    {
        if (!pkBuildLooseToc(chunks, options, toc, error, &contents))
            return pkFail(error);
        const std::string directory = pkLooseChunkDirectory(base);
        // Follows the order of the chunks, which the contents filled by pkBuildLooseToc must
        // share.
        for (const pkChunk& chunk : chunks)
            paths.push_back(directory + "/" + chunk.m_name);
    }
    else
    {
        if (!pkBuildBigFileToc(chunks, options, toc, contents, error))
            return pkFail(error);
        // k counts from the table's first big file, not from --first-index: 0 names the base's
        // ".big.w32" and 1 its first continuation. pkDumpStored undoes the same shift when it
        // reads.
        for (size_t k = 0; k < contents.size(); ++k)
        {
            char name[4096];
            if (!fiToc_MakeBigFileName(name, sizeof(name), base.c_str(), static_cast<int32_t>(k)))
                return pkFail("output path too long: " + base);
            paths.push_back(name);
        }
    }
    paths.push_back(base + ".toc.w32");
    contents.push_back(std::move(toc));
    if (tlRefuseOutputsThatAreInputs("twpack", paths, inputs))
        return 2;
    // Commit is reached only after every Add has succeeded; a failure before that returns without
    // it.
    tlOutputSet output;
    for (size_t k = 0; k < paths.size(); ++k)
    {
        if (!output.Add(paths[k], contents[k], error))
            return pkFail(error);
    }
    if (!output.Commit(error))
        return pkFail(error);
    // The big-file count leaves out the last path, which is the table itself.
    if (loose)
        std::printf("twpack: %s.toc.w32: %zu loose chunks in %s/\n", base.c_str(), chunks.size(),
                    pkLooseChunkDirectory(base).c_str());
    else
        std::printf("twpack: %s.toc.w32: %zu chunks in %zu big file(s)\n", base.c_str(), chunks.size(),
                    paths.size() - 1);
    return 0;
}

// The path must end in ".wad.w32", as pkCommandListOrDump has checked: the suffix is cut by
// length, and fiOpenWad takes the name without it.
int pkListWad(const std::string& path)
{
    pkFileSystem system(fiChunkSource_None);
    std::string name = path.substr(0, path.size() - std::strlen(".wad.w32"));
    if (fiOpenWad(name.c_str(), false) == 0)
        return pkFail("\"" + path + "\" is not a valid WAD file");
    const fiWadEntry* entries = fiWad_GetEntries();
    std::printf("%s: %u entries\n", path.c_str(), fiWad_GetEntryCount());
    std::printf("  %-10s %12s %12s\n", "key", "offset", "size");
    // Offsets are stored in units of fiWadAlignment. They are widened to 64 bits before the
    // multiplication, which could overflow 32 bits in a large file.
    for (uint32_t i = 0; i < fiWad_GetEntryCount(); ++i)
        std::printf("  0x%08x %12" PRIu64 " %12u\n", entries[i].m_key,
                    static_cast<uint64_t>(entries[i].m_offset) * fiWadAlignment, entries[i].m_size);
    fiCloseWad();
    return 0;
}

// tocBytes is the table file's size, so a system started here has room for that very table.
int pkListToc(const std::string& base, uint64_t tocBytes)
{
    pkFileSystem system(fiChunkSource_BigFiles, tocBytes);
    if (!fiAsync_LoadTableOfContents(base.c_str()))
        return pkFail("\"" + base + ".toc.w32\" is not a valid table of contents");
    std::printf("%s.toc.w32: version %u, %u chunks, %u big-file names, seed 0x%x\n", base.c_str(),
                fiAsync_GetTocVersion(), fiAsync_GetTocChunkCount(), fiAsync_GetTocBigFileCount(),
                fiAsync_GetTocSeed());
    for (uint32_t i = 0; i < fiAsync_GetTocBigFileCount(); ++i)
    {
        uint32_t length = 0;
        // Printed by length, since a name need not end in a zero byte (version 0 tables leave it
        // out).
        const char* name = fiAsync_GetTocBigFileName(i, &length);
        std::printf("  big-file name %u: %.*s\n", i, static_cast<int>(length), name);
    }
    std::printf("  %-10s %4s %12s %10s %10s %10s %10s\n", "key", "big", "offset", "size0", "piece0", "size1",
                "piece1");
    const fiTocEntry* entries = fiAsync_GetTocEntries();
    for (uint32_t i = 0; i < fiAsync_GetTocChunkCount(); ++i)
    {
        // A first-piece size of 0 marks a sub-chunk stored uncompressed; otherwise size is the
        // inflated size, not the number of bytes stored.
        const fiTocEntry& e = entries[i];
        std::printf("  0x%08x %4d %12" PRIu64 " %10u %10u %10u %10u\n", e.m_key, e.m_bigFile,
                    static_cast<uint64_t>(e.m_offset) * fiWadAlignment, e.m_size0, e.m_firstPiece0, e.m_size1,
                    e.m_firstPiece1);
    }
    std::error_code code;
    // Big files are optional here: a table of loose chunks has none and still lists in full. If
    // they exist but do not open, the command fails after the table has been printed.
    if (fs::exists(base + ".big.w32", code))
    {
        if (!fiAsync_OpenBigFiles(base.c_str()))
            return pkFail("the big files of \"" + base + "\" do not open");
        for (int32_t slot = 0; slot < fiMaxBigFiles; ++slot)
        {
            const fiBigFileSlot* s = fiAsync_GetBigFileSlot(slot);
            // A null handle is an unused slot; a negative continuation count marks a slot that
            // continues another big file.
            if (s->m_handle != nullptr)
                std::printf("  big-file slot %d: %s\n", slot,
                            s->m_continuations < 0 ? "continuation" : "first file");
        }
    }
    return 0;
}

// A null output means stdout. Empty data then counts as written without calling fwrite, while a
// named output still goes through tlWriteFile.
bool pkWriteOutput(const char* output, const pkBytes& data)
{
    if (output == nullptr)
        return data.empty() || std::fwrite(data.data(), 1, data.size(), stdout) == data.size();
    std::string error;
    if (!tlWriteFile(output, data, error))
    {
        std::fprintf(stderr, "twpack: %s\n", error.c_str());
        return false;
    }
    return true;
}

int pkDumpWad(const std::string& path, const char* name, const char* output)
{
    pkFileSystem system(fiChunkSource_None);
    std::string base = path.substr(0, path.size() - std::strlen(".wad.w32"));
    if (fiOpenWad(base.c_str(), false) == 0)
        return pkFail("\"" + path + "\" is not a valid WAD file");
    fiHandle* file = fiOpen(name, fiOpen_Existing, fiKind_Read);
    if (file == nullptr)
        return pkFail(std::string("no file \"") + name + "\" in \"" + path + "\"");
    // The whole file is read before anything is written, so a short read leaves no partial output.
    // Both the file and the WAD are closed before the count is checked, whichever way that goes.
    pkBytes data(fiGetSize(file));
    size_t got = fiRead(file, data.data(), data.size());
    fiClose(file);
    fiCloseWad();
    if (got != data.size())
        return pkFail("short read of \"" + std::string(name) + "\"");
    return pkWriteOutput(output, data) ? 0 : 1;
}

// A compressed sub-chunk's first piece holds a length for each of its 64 KiB blocks: sizes that
// could not be listed there are refused before anything that large is allocated. (Mounting has
// already checked the stored bytes of the table's chunks against the big files.)
bool pkPlausibleChunk(const fiTocEntry& entry)
{
    // Both sub-chunks must pass; one with a first-piece size of 0 is uncompressed and passes
    // without a test.
    for (const auto& [size, firstPiece] : {std::pair{entry.m_size0, entry.m_firstPiece0},
                                          std::pair{entry.m_size1, entry.m_firstPiece1}})
    {
        // Rounds up, in 64 bits so that a size near the 32-bit limit does not wrap. With 64 KiB
        // blocks, 65536 bytes make 1 block and 65537 make 2.
        const uint64_t blocks = (static_cast<uint64_t>(size) + fiAsync_BlockSize - 1) / fiAsync_BlockSize;
        const uint64_t room = std::min<uint64_t>(firstPiece, fiAsync_PieceHeaderSize);
        // The list takes 4 bytes and then 2 for each block: 2 blocks need 8 bytes, so a first
        // piece of 6 is refused.
        if (firstPiece != 0 && 4 + 2 * blocks > room)
            return false;
    }
    return true;
}

// A loose chunk file holds its header and at least the stored bytes its table entry gives.
bool pkLooseChunkHolds(const std::string& base, const char* name, const fiTocEntry& entry)
{
    std::error_code code;
    const uint64_t size = fs::file_size(pkLooseChunkDirectory(base) + "/" + pkEngineName(name), code);
    // Only the first piece of a compressed part is counted, as the table does not give the others,
    // so this is a lower bound. With size0 100000, piece0 30000, size1 500 and piece1 0 it is
    // 30500.
    const uint64_t stored = static_cast<uint64_t>(entry.m_firstPiece0 != 0 ? entry.m_firstPiece0 : entry.m_size0) +
                            (entry.m_firstPiece1 != 0 ? entry.m_firstPiece1 : entry.m_size1);
    // The error code has to be tested too: on failure file_size returns the largest possible
    // value, which would pass the comparison.
    return !code && size >= fiChunkFileHeaderSize + stored;
}

// The stored bytes of one sub-chunk at the file's position: its size, or for a compressed one
// its first piece and the pieces its header lists. False when the file ends first.
bool pkReadStoredPart(std::FILE* file, uint32_t size, uint32_t firstPiece, pkBytes& out)
{
    // Appends count bytes to out and reports whether the file had them all. A count of 0 succeeds,
    // so an empty sub-chunk needs no special case. After a failure out keeps its enlarged size,
    // and the caller must drop it.
    auto take = [&](size_t count) {
        const size_t at = out.size();
        out.resize(at + count);
        return std::fread(out.data() + at, 1, count, file) == count;
    };
    if (firstPiece == 0)
        return take(size);
    // An index rather than a pointer, because each take may move the buffer; out already holds
    // earlier bytes, so the piece does not start at 0.
    const size_t start = out.size();
    if (firstPiece < 4 || !take(firstPiece))
        return false;
    // The first word counts the header's 32-bit words, itself included. A count of 3 means lengths
    // at bytes 4 and 8, so two more pieces follow; 0 or 1 means the first piece is all there is.
    uint32_t words = 0;
    std::memcpy(&words, out.data() + start, 4);
    // Keeps the length reads in the loop inside the first piece. The product is taken in 64 bits,
    // so a huge count cannot wrap to a small one.
    if (static_cast<uint64_t>(words) * 4 > firstPiece)
        return false;
    for (uint32_t i = 1; i < words; ++i)
    {
        uint32_t length = 0;
        std::memcpy(&length, out.data() + start + 4 * i, 4);
        // The length is checked before take, which would allocate that much before finding the
        // file too short.
        if (length > fiAsync_MaxPieceSize || !take(length))
            return false;
    }
    return true;
}

// A chunk as the table stores it: sizes and first-piece sizes, then its bytes from the big file or
// the loose chunk file.
int pkDumpStored(const std::string& base, const fiTocEntry& entry, const char* name, const char* output, bool loose)
{
    std::string path;
    int64_t offset = 0;
    if (loose)
    {
        // A loose file holds one chunk, so its bytes start right after the file header and the
        // entry's offset is not used.
        path = pkLooseChunkDirectory(base) + "/" + pkEngineName(name);
        offset = fiChunkFileHeaderSize;
    }
    else
    {
        pkBytes first;
        std::string error;
        fiBigFileHeader header;
        if (!pkReadFile(base + ".big.w32", first, error) || first.size() < sizeof(header))
            return pkFail("\"" + base + ".big.w32\" has no big-file header");
        std::memcpy(&header, first.data(), sizeof(header));
        char file[4096];
        // The entry's big-file index includes the table's first index, which the first big file's
        // header records. With a first index of 4, an entry naming file 5 lies in continuation 1.
        if (!fiToc_MakeBigFileName(file, sizeof(file), base.c_str(), entry.m_bigFile - header.m_firstIndex))
            return pkFail("output path too long: " + base);
        path = file;
        offset = static_cast<int64_t>(entry.m_offset) * fiWadAlignment;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return pkFail("cannot open \"" + path + "\": " + std::strerror(errno));
    pkBytes data;
    // Writes each word low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02
    // 01. These 16 bytes come before the stored ones.
    for (uint32_t word : {entry.m_size0, entry.m_firstPiece0, entry.m_size1, entry.m_firstPiece1})
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(word >> (8 * i)));
    // The second part is read from where the first ended, so the order matters and there is no
    // second seek.
    const bool ok = std::fseek(file, offset, SEEK_SET) == 0 &&
                    pkReadStoredPart(file, entry.m_size0, entry.m_firstPiece0, data) &&
                    pkReadStoredPart(file, entry.m_size1, entry.m_firstPiece1, data);
    std::fclose(file);
    if (!ok)
        return pkFail("\"" + path + "\" ends inside chunk \"" + name + "\"");
    return pkWriteOutput(output, data) ? 0 : 1;
}

// Reads a chunk through the engine's chunk loader, so that compressed chunks come out inflated.
// A table with a big file beside it is read from its big files, one without from its loose chunk
// files, which lie in the table's folder, named like the table ("<dir>/chunks/chunks.toc.w32").
int pkDumpChunk(const std::string& base, const char* name, const char* output, uint64_t tocBytes, bool stored)
{
    std::error_code code;
    // The missing big file is the only sign of a loose table; the table itself is not asked.
    const bool loose = !fs::exists(base + ".big.w32", code);
    const fs::path folder = fs::path(base).parent_path();
    // The engine looks for loose chunks in a folder named like the table. "/d/chunks/chunks" fits,
    // since its folder is "chunks"; "/d/out/chunks" is refused here instead of failing later on a
    // chunk file not found.
    if (loose && folder.filename() != fs::path(base).filename())
        return pkFail("\"" + base + ".toc.w32\" has no big file, and its loose chunk files would lie in a folder \"" +
                      fs::path(base).filename().string() + "\"");
    // The decompression jobs need a job manager: the caller's, or one made here.
    const bool ownJobs = jobManager::GetInstance() == nullptr;
    if (ownJobs)
        jobManager::CreateInstance(jobManagerSettings())->Start();
    // Outcomes are collected here instead of returned, so that a job manager made above is
    // destroyed on every path. The inner block ends the file system's life before that happens,
    // while the job manager still exists.
    int result = 1;
    {
        pkFileSystem system(loose ? fiChunkSource_LooseFiles : fiChunkSource_BigFiles, tocBytes, 1);
        // The root is the parent of the table's folder: for "/d/chunks/chunks" it is "/d", from
        // which the engine reaches "chunks/<name>".
        if (loose)
            fiSetRootPath(folder.parent_path().string().c_str());
        const fiTocEntry* entry = nullptr;
        // The order of this chain matters: the entry can be looked up only in a loaded table, and
        // its sizes are checked against the stored bytes before the last branch allocates a buffer
        // from them.
        if (!fiAsync_LoadTableOfContents(base.c_str()) || !fiAsync_OpenBigFiles(base.c_str()))
            result = pkFail("\"" + base + "\" does not load");
        else if ((entry = fiAsync_FindChunk(name)) == nullptr)
            result = pkFail(std::string("no chunk \"") + name + "\" in \"" + base + ".toc.w32\"");
        else if (loose && !pkLooseChunkHolds(base, name, *entry))
            result = pkFail(std::string("the chunk file of \"") + name + "\" is shorter than the table says");
        else if (!pkPlausibleChunk(*entry))
            result = pkFail(std::string("chunk \"") + name + "\" has sizes its stored bytes cannot hold");
        else if (stored)
            result = pkDumpStored(base, *entry, name, output, loose);
        else
        {
            // One buffer holds both sub-chunks, the second starting at m_size0, so the output is
            // their bytes back to back. The sum is taken in size_t rather than 32 bits.
            pkBytes data(static_cast<size_t>(entry->m_size0) + entry->m_size1);
            const uint32_t id = fiAsync_RequestChunk(name, data.data(), data.data() + entry->m_size0, 0);
            // An id of 0 means the request was not accepted and counts as failed at once.
            // Otherwise a status of 0 is pending, negative is failed and positive is done.
            int32_t status = id != 0 ? 0 : -1;
            // Polls before sleeping, so a finished request costs no wait. The loop must not be
            // left while the status is 0: the loader still writes into data, which is freed at the
            // end of this block.
            while (status == 0 && (status = fiAsync_GetRequestStatus(id)) == 0)
                usleep(1000);
            if (status < 0)
                result = pkFail(std::string("chunk \"") + name + "\" does not read");
            else
                result = pkWriteOutput(output, data) ? 0 : 1;
        }
    }
    // A manager that belonged to the caller is left running.
    if (ownJobs)
        jobManager::DestroyInstance();
    return result;
}

int pkCommandListOrDump(int argc, char** argv, bool dump)
{
    // Recognised only as the first argument of dump; once it is removed, the arguments have the
    // same positions with or without it.
    const bool stored = dump && argc > 0 && std::strcmp(argv[0], "--stored") == 0;
    if (stored)
    {
        --argc;
        ++argv;
    }
    // list takes exactly one argument; dump takes two, or three with an output file.
    if (argc != (dump ? 2 : 1) && !(dump && argc == 3))
    {
        pkUsage();
        return 2;
    }
    const std::string path = pkAbsolute(argv[0]);
    std::error_code code;
    // Also serves as the check that the file exists. The size later bounds the memory for a table;
    // the WAD commands do not use it.
    const uint64_t size = fs::file_size(path, code);
    if (code)
        return pkFail("cannot read \"" + path + "\": " + code.message());
    const char* output = dump && argc == 3 ? argv[2] : nullptr;
    if (output != nullptr)
    {
        // The file read, its big files or the table's folder of loose chunk files.
        std::vector<std::string> inputs = {path};
        // Every file the dump might read is listed without first finding out whether the table is
        // loose, so an output path that names one of them is refused before any reading starts.
        if (pkEndsWith(path, ".toc.w32"))
        {
            const std::string base = path.substr(0, path.size() - std::strlen(".toc.w32"));
            inputs.push_back(pkLooseChunkDirectory(base) + "/" + pkEngineName(argv[1]));
            for (int32_t k = 0; k < 10; ++k)
            {
                char name[4096];
                if (fiToc_MakeBigFileName(name, sizeof(name), base.c_str(), k))
                    inputs.push_back(name);
            }
        }
        if (tlRefuseOutputsThatAreInputs("twpack", {output}, inputs))
            return 2;
    }
    // --stored describes how a table stores a chunk, so a WAD given with it is not dumped.
    if (pkEndsWith(path, ".wad.w32") && !stored)
        return dump ? pkDumpWad(path, argv[1], output) : pkListWad(path);
    if (pkEndsWith(path, ".toc.w32"))
    {
        // The base keeps its folder, because the big files and loose chunks are found relative to
        // it.
        std::string base = path.substr(0, path.size() - std::strlen(".toc.w32"));
        return dump ? pkDumpChunk(base, argv[1], output, size, stored) : pkListToc(base, size);
    }
    return pkFail("\"" + path + "\" is neither a .wad.w32 nor a .toc.w32 file");
}
}

// Handlers receive the arguments after the command name, so their argv[0] is their own first
// argument. Their result is passed on as the exit code.
int pkMain(int argc, char** argv)
{
    // Guards the read of argv[1] and keeps argc - 2 from going negative below.
    if (argc < 2)
    {
        pkUsage();
        return 2;
    }
    const char* command = argv[1];
    if (std::strcmp(command, "wad") == 0)
        return pkCommandWad(argc - 2, argv + 2);
    if (std::strcmp(command, "toc") == 0)
        return pkCommandToc(argc - 2, argv + 2, false);
    if (std::strcmp(command, "chunks") == 0)
        return pkCommandToc(argc - 2, argv + 2, true);
    if (std::strcmp(command, "list") == 0)
        return pkCommandListOrDump(argc - 2, argv + 2, false);
    if (std::strcmp(command, "dump") == 0)
        return pkCommandListOrDump(argc - 2, argv + 2, true);
    pkUsage();
    return 2;
}
