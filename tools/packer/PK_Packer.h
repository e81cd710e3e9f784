#pragma once
// The data packer: builds WAD files, tables of contents with big files and continuation files,
// and loose chunk files from files on disc. Name keys and file records are the engine's own.

#include "TL_OutputFiles.h"

#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> pkBytes;

// One file: its engine name (relative, lower-case, "/" separated) and its bytes.
struct pkFile
{
    std::string m_name;
    pkBytes m_data;
};

// One chunk of a table of contents: the main-memory part and the video-memory part.
struct pkChunk
{
    std::string m_name;
    pkBytes m_main;
    pkBytes m_video;
    bool m_compress = false;       // store both parts as compressed pieces
};

// A sub-chunk as it is stored: its bytes and the size of its first piece (0: uncompressed).
struct pkPackedSubChunk
{
    pkBytes m_bytes;
    uint32_t m_firstPiece = 0;
};

struct pkTocOptions
{
    uint32_t m_seed = 0;
    uint8_t m_version = 1;         // 0: big-file names without terminating zeros
    int32_t m_firstIndex = 0;      // big-file index of the first big file
    uint64_t m_bigFileLimit = 0;   // start a continuation file beyond this size (0: no limit)
    std::string m_bigFileName;     // name listed in the table ("chunks" for ".../chunks")
};

enum
{
    pkMaxContinuations = 9,   // continuation names count up one character: 1 ... 9
};

// The engine name of a path: separators unified and collapsed, lower-cased.
std::string pkEngineName(const std::string& path);

// Every regular file below directory, named relative to it, sorted by name.
// The output being made (skip, when not empty) is left out: it may lie inside the folder.
bool pkCollectFiles(const std::string& directory, std::vector<pkFile>& files, std::string& error,
                    const std::string& skip = std::string());

// Chunks from files: a file named "<x>.vram" gives the video part of chunk "<x>".
std::vector<pkChunk> pkChunksFromFiles(const std::vector<pkFile>& files);

// Compresses a sub-chunk: 64 KiB blocks of raw deflate (a block that does not shrink is stored),
// each padded to 16 bytes, cut into pieces; the first piece starts with the piece and block
// length tables. Fails when the tables do not fit the first piece's header room. Empty data is
// stored uncompressed.
bool pkCompressSubChunk(const pkBytes& data, pkPackedSubChunk& packed, std::string& error);

// Both parts of a chunk as they are stored, compressed when the chunk asks for it.
bool pkPackChunk(const pkChunk& chunk, pkPackedSubChunk& main, pkPackedSubChunk& video, std::string& error);

bool pkBuildWad(const std::vector<pkFile>& files, pkBytes& wad, std::string& error);

// A table of contents with its big file and continuation files (bigFiles[0] carries the header).
bool pkBuildBigFileToc(const std::vector<pkChunk>& chunks, const pkTocOptions& options, pkBytes& toc,
                       std::vector<pkBytes>& bigFiles, std::string& error);

// A table of contents for loose chunk files, with one big-file name (the chunks' directory).
// chunkFiles, when given, receives the loose chunk file of each chunk (in the order of chunks).
bool pkBuildLooseToc(const std::vector<pkChunk>& chunks, const pkTocOptions& options, pkBytes& toc,
                     std::string& error, std::vector<pkBytes>* chunkFiles = nullptr);

// A loose chunk file: the 32-byte header (with the unpacked sizes) and both parts as stored.
bool pkBuildChunkFile(const pkChunk& chunk, pkBytes& file, std::string& error);
// The same; empty when the chunk cannot be packed.
pkBytes pkBuildChunkFile(const pkChunk& chunk);

// Where the loose chunk files of a table written to "<base>.toc.w32" go: the engine reads chunk
// <name> from "<big-file name>/<name>" below its data root, and the big-file name is the last
// element of base, so the files lie in the folder that holds the table.
std::string pkLooseChunkDirectory(const std::string& base);

bool pkReadFile(const std::string& path, pkBytes& data, std::string& error);

// The most table-of-contents bytes after the header that the engine loads (its default buffer).
size_t pkMaxTocBodySize();

// Command-line front end; answers the process result.
int pkMain(int argc, char** argv);
