/*
 * Exercises shader loading, sharing, source splitting, reading through a path slot, and the table
 * of named shader symbols. The fixture installs a load hook that serves s_hookText instead of a
 * file and counts its calls, so a test can tell a shared shader from a second read. The tests
 * outside the fixture call the splitter on literal strings, read real files, or drive the symbol
 * table directly. Loaded shaders, the hook and the load root outlive a single call, so each load
 * has to be paired with a destroy.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PM_Shader.h"
#include "PM_TestSupport.h"

namespace
{
std::string s_hookText;
int s_hookCalls = 0;

// An empty s_hookText plays the part of an unreadable file: the hook returns null and leaves *size
// unwritten. Failed reads are counted too, because the counter goes up first. The buffer has no
// terminator, so *size alone marks its end.
char* TextHook(const char*, const char* extension, size_t* size)
{
    ++s_hookCalls;
    EXPECT_STREQ(extension, ".shader.w32");
    if (s_hookText.empty())
        return nullptr;
    char* data = new char[s_hookText.size()];
    std::memcpy(data, s_hookText.data(), s_hookText.size());
    *size = s_hookText.size();
    return data;
}

class PmShader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_hookText = pmTestShaderText();
        s_hookCalls = 0;
        pmShader_SetLoadHook(TextHook);
    }
    // The hook goes first so that later tests can read real files; the count then exposes a
    // reference that a test forgot to give back.
    void TearDown() override
    {
        pmShader_SetLoadHook(nullptr);
        EXPECT_EQ(pmShader_GetLoadedCount(), 0);
    }
};
}  // namespace

TEST_F(PmShader, LoadsOnceAndSharesByName)
{
    pmShader* a = pmShader_Load("water");
    ASSERT_NE(a, nullptr);
    pmShader* b = pmShader_Load("water");
    EXPECT_EQ(a, b);
    EXPECT_EQ(s_hookCalls, 1);
    EXPECT_EQ(pmShader_GetReferenceCount(a), 2);
    EXPECT_STREQ(pmShader_GetName(a), "water");
    EXPECT_EQ(pmShader_Find("water"), a);
    // Names are matched without regard to letter case: a global shader loaded as "Water" is the
    // one a later load of "water" gets, without reading it again.
    EXPECT_EQ(pmShader_Find("WATER"), a);
    pmShader* c = pmShader_Load("Water");
    EXPECT_EQ(c, a);
    EXPECT_EQ(s_hookCalls, 1);
    pmShader_Destroy(c);

    pmShader_SetCurrent(a);
    // Takes the count from 2 to 1, so the name is still found. Destroying b brings it to 0 and
    // frees the shader even though it is current.
    pmShader_Destroy(a);
    EXPECT_EQ(pmShader_Find("water"), a);
    pmShader_Destroy(b);
    EXPECT_EQ(pmShader_Find("water"), nullptr);
    // The freed shader is no longer current.
    EXPECT_EQ(pmShader_GetCurrent(), nullptr);
}

TEST_F(PmShader, RefusesMissingDataAndMissingBodies)
{
    twLogCapture log;
    s_hookText.clear();
    EXPECT_EQ(pmShader_Load("absent"), nullptr);
    EXPECT_EQ(pmShader_Load(""), nullptr);
    EXPECT_EQ(pmShader_Load(nullptr), nullptr);
    // Here the hook does deliver data, but with no @fragment body, so the refusal comes from the
    // content and the log names the shader.
    s_hookText = "technique T\n@vertex\nvoid main() {}\n";
    EXPECT_EQ(pmShader_Load("half"), nullptr);
    EXPECT_NE(log.Text().find("\"half\" lacks"), std::string::npos);
}

TEST(PmShaderSource, SplitsTheTwoBodiesInEitherOrder)
{
    // In the first row the vertex body starts after the "@vertex" line and stops before
    // "@fragment", giving the 6 characters "V1\nV2\n"; the technique line belongs to neither body.
    // A last body may lack its newline, but an empty body is refused like a missing one.
    const struct
    {
        const char* text;
        bool ok;
        const char* vertex;
        const char* fragment;
    } cases[] = {
        {"technique T\n@vertex\nV1\nV2\n@fragment\nF\n", true, "V1\nV2\n", "F\n"},
        {"@fragment\nF\n@vertex\nV", true, "V", "F\n"},
        {"@vertex\nV\n", false, "", ""},
        {"@vertex\n@fragment\nF\n", false, "", ""},
        {"@vertex\nV\n@fragment\n", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases)
    {
        const char* vertex = nullptr;
        const char* fragment = nullptr;
        size_t vertexSize = 0;
        size_t fragmentSize = 0;
        const bool ok = pmShader_SplitSource(c.text, std::strlen(c.text), &vertex, &vertexSize, &fragment, &fragmentSize);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok && c.ok)
        {
            EXPECT_EQ(std::string(vertex, vertexSize), c.vertex) << c.text;
            EXPECT_EQ(std::string(fragment, fragmentSize), c.fragment) << c.text;
        }
    }
}

TEST(PmShaderFiles, ReadsFromTheLoadRootSlot)
{
    pmTestFiles files;
    files.Write("shaders/here/sky.shader.w32", pmTestShaderText());
    const int32_t slot = sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), "shaders/here");
    pmShader_SetLoadRoot(slot);
    pmShader* sky = pmShader_Load("sky");
    EXPECT_NE(sky, nullptr);
    {
        twLogCapture log;
        EXPECT_EQ(pmShader_Load("cloud"), nullptr);
        EXPECT_NE(log.Text().find("shaders/here/cloud.shader.w32"), std::string::npos);
        // A slot without a path reads nothing from the data root.
        pmShader_SetLoadRoot(slot + 5);
        EXPECT_EQ(pmShader_Load("sky2"), nullptr);
        EXPECT_NE(log.Text().find("holds no path"), std::string::npos);
    }
    pmShader_Destroy(sky);
    sfFileManager_ReleasePath(slot);
    // The load root is shared state, so it must not stay at slot + 5 for later tests.
    pmShader_SetLoadRoot(2);
}

TEST(PmShaderSymbols, RegisterOnceUpToTheLimit)
{
    // With room for 3, g_a, g_b and g_c fill the table. The repeated g_a takes no place, and g_d
    // gets a negative id.
    pmShaderSymbols_Startup(3);
    const pmShaderSymbolId a = pmShaderSymbols_GetId("g_a");
    const pmShaderSymbolId b = pmShaderSymbols_GetId("g_b");
    EXPECT_EQ(pmShaderSymbols_GetId("g_a"), a);
    EXPECT_NE(a, b);
    EXPECT_GE(pmShaderSymbols_GetId("g_c"), 0);
    {
        twLogCapture log;
        EXPECT_LT(pmShaderSymbols_GetId("g_d"), 0);
    }
    pmShaderSymbolId_SetVector4D(b, 1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(pmShaderSymbolId_Get(b)[2], 3.0f);
    // A float is stored as a whole vector: x becomes 9 and the 2 left in y by the call above is
    // reset to 0.
    pmShaderSymbolId_SetFloat(b, 9.0f);
    EXPECT_EQ(pmShaderSymbolId_Get(b)[0], 9.0f);
    EXPECT_EQ(pmShaderSymbolId_Get(b)[1], 0.0f);
    // Unknown ids are ignored.
    pmShaderSymbolId_SetFloat(-1, 1.0f);
    pmShaderSymbolId_SetFloat(99, 1.0f);
    EXPECT_EQ(pmShaderSymbolId_Get(99), nullptr);
    pmShaderSymbols_Shutdown();
    EXPECT_EQ(pmShaderSymbols_GetCount(), 0);
}
