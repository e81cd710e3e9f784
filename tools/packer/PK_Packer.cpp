#include "PK_Packer.h"

#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "FileIO/FI_Wad.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
void pkPut32(pkBytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void pkAlign(pkBytes& out, size_t alignment)
{
    while (out.size() % alignment != 0)
        out.push_back(0);
}

void pkAppend(pkBytes& out, const pkBytes& data)
{
    const size_t at = out.size();
    out.resize(at + data.size());
    if (!data.empty())
        std::memcpy(out.data() + at, data.data(), data.size());
}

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
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    return order;
}

void pkPutTocHeader(pkBytes& toc, const pkTocOptions& options, uint32_t chunkCount)
{
    fiTableOfContents header;
    header.m_ident = fiTocIdent | (static_cast<uint32_t>(options.m_version) << 24);
    header.m_chunkCount = chunkCount;
    header.m_bigFileCount = 1;
    header.m_seed = options.m_seed;
    pkPutRecord(toc, header);
}

void pkPutBigFileName(pkBytes& toc, const pkTocOptions& options)
{
    toc.push_back(static_cast<uint8_t>(options.m_bigFileName.size()));
    toc.insert(toc.end(), options.m_bigFileName.begin(), options.m_bigFileName.end());
    if (options.m_version != 0)
        toc.push_back(0);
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
        if (chunk.m_main.size() > UINT32_MAX || chunk.m_video.size() > UINT32_MAX)
        {
            error = "chunk \"" + chunk.m_name + "\" is larger than 4 GiB";
            return false;
        }
    }
    return true;
}
}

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
        error = "cannot open \"" + path + "\"";
        return false;
    }
    data.clear();
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        data.insert(data.end(), buffer, buffer + got);
    bool ok = !std::ferror(file);
    std::fclose(file);
    if (!ok)
        error = "cannot read \"" + path + "\"";
    return ok;
}

bool pkWriteFile(const std::string& path, const pkBytes& data, std::string& error)
{
    std::error_code code;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty())
        fs::create_directories(parent, code);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        error = "cannot create \"" + path + "\"";
        return false;
    }
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), file) == data.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        error = "cannot write \"" + path + "\"";
    return ok;
}

bool pkCollectFiles(const std::string& directory, std::vector<pkFile>& files, std::string& error)
{
    std::error_code code;
    if (!fs::is_directory(directory, code))
    {
        error = "\"" + directory + "\" is not a directory";
        return false;
    }
    std::vector<std::pair<std::string, fs::path>> found;
    for (fs::recursive_directory_iterator it(directory, code), end; !code && it != end; it.increment(code))
    {
        if (!it->is_regular_file(code))
            continue;
        std::string relative = fs::relative(it->path(), directory, code).generic_string();
        found.emplace_back(pkEngineName(relative), it->path());
    }
    if (code)
    {
        error = "cannot list \"" + directory + "\": " + code.message();
        return false;
    }
    std::sort(found.begin(), found.end());
    for (size_t i = 1; i < found.size(); ++i)
    {
        if (found[i].first == found[i - 1].first)
        {
            error = "two files are named \"" + found[i].first + "\" once lower-cased";
            return false;
        }
    }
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

std::vector<pkChunk> pkChunksFromFiles(const std::vector<pkFile>& files)
{
    static const std::string vram = ".vram";
    std::map<std::string, pkChunk> chunks;
    for (const pkFile& file : files)
    {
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
    if (!pkCheckKeys(names, 0, keys, error))
        return false;
    const std::vector<size_t> order = pkOrderByKey(keys);

    const uint32_t count = static_cast<uint32_t>(files.size());
    uint64_t position = fiWadHeaderSize + static_cast<uint64_t>(count) * sizeof(fiWadEntry);
    std::vector<fiWadEntry> entries;
    for (size_t index : order)
    {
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
    fiBigFileHeader header = {fiBigIdent | (1u << 24), options.m_firstIndex, 0};
    pkPutRecord(bigFiles[0], header);
    std::vector<fiTocEntry> entries(chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        const pkChunk& chunk = chunks[i];
        const uint64_t size = chunk.m_main.size() + chunk.m_video.size();
        pkBytes* file = &bigFiles.back();
        pkAlign(*file, fiWadAlignment);
        const size_t dataStart = bigFiles.size() == 1 ? fiWadAlignment : 0;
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
        entry.m_size0 = static_cast<uint32_t>(chunk.m_main.size());
        entry.m_size1 = static_cast<uint32_t>(chunk.m_video.size());
        pkAppend(*file, chunk.m_main);
        pkAppend(*file, chunk.m_video);
    }
    header.m_continuations = static_cast<int32_t>(bigFiles.size()) - 1;
    std::memcpy(bigFiles[0].data(), &header, sizeof(header));

    toc.clear();
    pkPutTocHeader(toc, options, static_cast<uint32_t>(chunks.size()));
    for (size_t index : pkOrderByKey(keys))
        pkPutRecord(toc, entries[index]);
    pkPutBigFileName(toc, options);
    return true;
}

bool pkBuildLooseToc(const std::vector<pkChunk>& chunks, const pkTocOptions& options, pkBytes& toc,
                     std::string& error)
{
    if (!pkCheckTocOptions(chunks, options, error))
        return false;
    std::vector<std::string> names;
    for (const pkChunk& chunk : chunks)
        names.push_back(chunk.m_name);
    std::vector<uint32_t> keys;
    if (!pkCheckKeys(names, options.m_seed, keys, error))
        return false;
    toc.clear();
    pkPutTocHeader(toc, options, static_cast<uint32_t>(chunks.size()));
    for (size_t index : pkOrderByKey(keys))
    {
        fiTocEntry entry = {};
        entry.m_key = keys[index];
        entry.m_bigFile = 0;   // the one big-file name: the directory of the chunk files
        entry.m_size0 = static_cast<uint32_t>(chunks[index].m_main.size());
        entry.m_size1 = static_cast<uint32_t>(chunks[index].m_video.size());
        pkPutRecord(toc, entry);
    }
    pkPutBigFileName(toc, options);
    return true;
}

pkBytes pkBuildChunkFile(const pkChunk& chunk)
{
    fiChunkFileHeader header = {};
    header.m_words[2] = static_cast<uint32_t>(chunk.m_main.size());
    header.m_words[5] = static_cast<uint32_t>(chunk.m_video.size());
    pkBytes file;
    pkPutRecord(file, header);
    pkAppend(file, chunk.m_main);
    pkAppend(file, chunk.m_video);
    return file;
}
