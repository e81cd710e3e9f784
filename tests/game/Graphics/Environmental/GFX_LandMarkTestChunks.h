#pragma once
// Landmark chunks written for the tests: headers of little-endian words padded to a size, and a
// file system that reads them as big files from a scratch folder.

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "FileIO/FI_AsyncTestSupport.h"

inline fiTestBytes gfxLandMarkTest_Words(const std::vector<uint32_t>& words, size_t size)
{
    fiTestBytes bytes(std::max(size, words.size() * 4), 0xAB);
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t b = 0; b < 4; ++b)
            bytes[i * 4 + b] = uint8_t(words[i] >> (8 * b));
    return bytes;
}

// A low chunk without models (every size 0) of size bytes, and a high chunk likewise.
inline fiTestBytes gfxLandMarkTest_LowChunk(size_t size)
{
    return gfxLandMarkTest_Words(std::vector<uint32_t>(12, 0), size);
}
inline fiTestBytes gfxLandMarkTest_HighChunk(size_t size)
{
    return gfxLandMarkTest_Words(std::vector<uint32_t>(8, 0), size);
}
inline std::string gfxLandMarkTest_LowName(const char* type)
{
    return std::string("landmarks/") + type + ".landmark_low.w32.chunk";
}
inline std::string gfxLandMarkTest_HighName(const char* type)
{
    return std::string("landmarks/") + type + ".landmark_high.w32.chunk";
}

// The scratch folder and the mounted chunks.
class gfxLandMarkTestFiles
{
public:
    void Mount(const std::vector<pkChunk>& chunks)
    {
        fiTest_WriteBigFileToc(m_dir.Path() + "/chunks", chunks);
        ASSERT_TRUE(fiTest_Mount("chunks"));
    }
    static void WaitUntil(const std::function<bool()>& condition) { ASSERT_TRUE(fiTest_WaitUntil(condition)); }

private:
    twScopedTempDir m_dir;
    fiTestSystem m_files{fiChunkSource_BigFiles};
};
