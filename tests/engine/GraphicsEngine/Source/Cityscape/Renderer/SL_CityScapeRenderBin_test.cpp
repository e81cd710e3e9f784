// Cityscape shader sets and area lights, render bins (blocks from the per-frame pool, sizing from
// the last frame, ranges of the sorted registry, "_NOSHADOW" variants) and impostor batches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Cityscape/Renderer/SL_CityScapeImpostor.h"
#include "Cityscape/Renderer/SL_CityScapeModelEntry.h"
#include "Cityscape/SL_CityScapePlacement.h"
#include "SL_CityScapeTestSupport.h"

namespace
{
void CityFill(slCityScapeRenderBin* bin, uint32_t count)
{
    // The x of each entry is its index, so tests can tell from x whether order was kept. A failed
    // ASSERT leaves only this helper and not the calling test.
    for (uint32_t i = 0; i < count; ++i)
    {
        const slCityTestPlacement p = {float(i), 0.0f, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0};
        ASSERT_NE(bin->AddEntry(&p), nullptr) << i;
    }
}
} // namespace

TEST(SlCityScapeShaders, NamesAndRemapsFollowTheSetIgnoringCase)
{
    // A null result means the name needs no change, either because it is in the wanted set already
    // or because it belongs to no set. A name found in another case still comes back in its proper
    // spelling.
    const struct
    {
        int32_t set;
        const char* name;
        const char* remapped; // null: kept
    } cases[] = {
        {0, "sl_cityscapespecd", "SL_CityScapeSpec"},
        {0, "SL_CityScapeSpec", nullptr},
        {1, "SL_CITYSCAPESPEC", "SL_CityScapeSpecD"},
        {1, "SL_CityScapeImpostorD", nullptr},
        {1, "PM_Model", nullptr},
        {2, "SL_CityScapeSpec_UndamagedD", "SL_CityScapeSpec_UndamagedALight"},
        {2, "sl_cityscapeimpostor", "SL_CityScapeImpostorALight"},
        {2, "SL_CityScapeSpecALight", nullptr},
    };
    for (const auto& c : cases)
    {
        slCityScape_SetShadingMode(c.set);
        const char* got = slCityScapeShaders_RemapToCurrent(c.name);
        if (c.remapped == nullptr)
        {
            EXPECT_EQ(got, nullptr) << c.set << " " << c.name;
        }
        else
        {
            EXPECT_STREQ(got, c.remapped) << c.set << " " << c.name;
        }
    }
    slCityScape_SetShadingMode(2);
    EXPECT_STREQ(slCityScapeShaders_GetName(slCityScapeShaderRole_Specular), "SL_CityScapeSpecALight");
    // The mode is 2 here, yet BaseToSet1 gives a set 1 name: the two Base functions have a fixed
    // target, while Set1ToCurrent follows the mode.
    EXPECT_STREQ(slCityScapeShaders_BaseToSet1("sl_cityscapespec"), "SL_CityScapeSpecD");
    EXPECT_STREQ(slCityScapeShaders_BaseToSet2("SL_CityScapeImpostor"), "SL_CityScapeImpostorALight");
    EXPECT_STREQ(slCityScapeShaders_Set1ToCurrent("SL_CityScapeSpecD"), "SL_CityScapeSpecALight");
    EXPECT_TRUE(slCityScapeShaders_IsSet2Name("sl_cityscapespecalight"));
    EXPECT_FALSE(slCityScapeShaders_IsSet1Name("SL_CityScapeSpec"));
    // The mode is global, so it is put back for the tests that follow.
    slCityScape_SetShadingMode(0);
}

namespace
{
// A hook hands back the name it was given when it has nothing to change, never null.
const char* CityOuterHook(const char* name) { return std::strcmp(name, "outer") == 0 ? "outer_mapped" : name; }
} // namespace

TEST(SlCityScapeShaders, TheRemapHookChainsToThePreviousOneAndIsPutBack)
{
    // This hook has to be in place before the install, because the install remembers the current
    // hook as the next in the chain.
    pmShader_SetNameRemapHook(CityOuterHook);
    slCityScape_SetShadingMode(1);
    slCityScapeShaders_InstallRemapHook();
    pmShaderNameRemapHook hook = pmShader_GetNameRemapHook();
    // The hook turns a set 1 name into its base name even while mode 1 is in use. Names it does
    // not know go on to the earlier hook, and come back unchanged if that does not know them
    // either.
    EXPECT_STREQ(hook("SL_CityScapeSpecD"), "SL_CityScapeSpec");
    EXPECT_STREQ(hook("outer"), "outer_mapped");
    EXPECT_STREQ(hook("other"), "other");
    slCityScapeShaders_RestoreRemapHook();
    EXPECT_EQ(pmShader_GetNameRemapHook(), &CityOuterHook);
    // Now there is no earlier hook to pass the name to, and it must come back as it is.
    pmShader_SetNameRemapHook(nullptr);
    slCityScapeShaders_InstallRemapHook();
    EXPECT_STREQ(pmShader_GetNameRemapHook()("plain"), "plain");
    slCityScapeShaders_RestoreRemapHook();
    slCityScape_SetShadingMode(0);
}

namespace
{
// Cells of 100 x 100 from the origin; the view covers the whole grid.
class CityCells : public slCityScapeCellSource
{
public:
    CityCells(int32_t width, int32_t depth) : m_width(width), m_depth(depth) {}
    bool GetCellRange(const float box[6], int32_t range[4]) const override
    {
        // The range is first column, first row, last column, last row, ends included, and reaches
        // one cell beyond the box on each side. A box from x = 480 to 580 touches columns 4 and 5
        // and gives 3 to 6. Clamping to the grid only lowers the end or raises the start.
        range[0] = std::max(int32_t(std::floor(box[0] / 100.0f)) - 1, 0);
        range[1] = std::max(int32_t(std::floor(box[2] / 100.0f)) - 1, 0);
        range[2] = std::min(int32_t(std::floor(box[3] / 100.0f)) + 1, m_width - 1);
        range[3] = std::min(int32_t(std::floor(box[5] / 100.0f)) + 1, m_depth - 1);
        // A box wholly beyond the grid ends up with its start after its end, and so reports no
        // cells. With 8 columns, x = 1000 gives 10 - 1 = 9 against a last column of 7.
        return range[0] <= range[2] && range[1] <= range[3];
    }
    bool GetViewCellRange(int32_t range[4]) const override
    {
        range[0] = range[1] = 0;
        range[2] = m_width - 1;
        range[3] = m_depth - 1;
        return true;
    }
    void GetCellBox(int32_t column, int32_t row, float box[6]) const override
    {
        // Lowest corner first, then the highest. Columns run along x and rows along z, and each
        // cell is 50 high.
        const float b[6] = {column * 100.0f, 0.0f, row * 100.0f, column * 100.0f + 100.0f, 50.0f, row * 100.0f + 100.0f};
        std::memcpy(box, b, sizeof(b));
    }

private:
    int32_t m_width, m_depth;
};
} // namespace

TEST(SlCityScapeAreaLightGrid, ACellKeepsTheLightWhoseEdgeIsNearestAndClearForgetsThem)
{
    slCityTestDevice device;
    CityCells cells(8, 8);
    slCityScapeAreaLightGrid grid(&cells, 8, 8);
    // Cell (4, 4) has its centre at (450, 450).
    grid.AddLight(450.0f + 80.0f, 0.0f, 450.0f, 1.0f, 50.0f);  // 80 - 50 = 30
    grid.AddLight(450.0f, 0.0f, 450.0f - 120.0f, 2.0f, 50.0f); // 120 - 50 = 70
    // The score is the distance to the cell's centre less the light's radius, and the lowest wins:
    // 30 against 70 keeps light 0.
    EXPECT_EQ(grid.GetCellLight(4, 4), 0);
    // This light is the closest by its position, 40 against 80, but it has no radius, so its edge
    // is farther away than that of light 0.
    grid.AddLight(450.0f - 40.0f, 0.0f, 450.0f, 3.0f, 0.0f);   // 40 > 30
    EXPECT_EQ(grid.GetCellLight(4, 4), 0);
    EXPECT_EQ(grid.GetLightCount(), 3);
    // Lights are stored in the order they were added, and the second was placed at z = 450 - 120.
    EXPECT_EQ(grid.GetLights()[1].z, 330.0f);
    EXPECT_EQ(grid.GetLights()[2].value, 3.0f);
    EXPECT_EQ(grid.GetCellLight(0, 0), -1); // beyond the reach of every light
    EXPECT_EQ(grid.GetCellLight(8, 0), -1); // outside the grid
    grid.Clear();
    EXPECT_EQ(grid.GetLightCount(), 0);
    // The cells have to be reset along with the count, or a cell would go on naming a light that
    // is gone.
    for (int32_t row = 0; row < 8; ++row)
        for (int32_t column = 0; column < 8; ++column)
            ASSERT_EQ(grid.GetCellLight(column, row), -1);
}

TEST(SlCityScapeAreaLightGrid, TheSignedCountStopsAt127Lights)
{
    slCityTestDevice device;
    // Adding lights works without a cell source; they are still stored and counted.
    slCityScapeAreaLightGrid grid(nullptr, 2, 2);
    for (int32_t i = 0; i < 200; ++i)
        grid.AddLight(0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    // 127 is the largest value of a signed byte, and -1 is needed for "no light". The other 73 of
    // the 200 lights are dropped.
    EXPECT_EQ(grid.GetLightCount(), 127);
}

TEST(SlCityScapeRenderBin, ABinIsSizedFromItsLastFrame)
{
    slCityTestDevice device;
    // The block size for the next frame follows from the entries held in the last one, with some
    // room to spare: 100 gives 132 and 8 gives 12. It is a multiple of 4, at least 8 even for an
    // empty bin and at most 512 however many were held.
    const struct
    {
        uint32_t held;
        uint32_t expected;
    } cases[] = {{100, 132}, {1000, 512}, {3, 8}, {0, 8}, {8, 12}};
    for (const auto& c : cases)
    {
        // The test does not delete the bin, which is left to the registry. Bins of earlier rounds
        // are therefore reset along with it, but only the new one is checked.
        auto* bin = slCityScapeRenderBins_Register(new slCityScapeModelEntry_Model::RenderBin(0));
        EXPECT_EQ(bin->GetEntriesPerBlock(), 8u);
        CityFill(bin, c.held);
        EXPECT_EQ(bin->GetEntryCount(), c.held);
        // The reset reads the count to size the bin and then empties it, so the blocks of the last
        // frame must not be used after this.
        slCityScapeRenderBins_FrameReset();
        EXPECT_EQ(bin->GetEntriesPerBlock(), c.expected) << c.held;
        EXPECT_EQ(bin->GetEntryCount(), 0u);
        EXPECT_EQ(bin->GetBlockCount(), 0u);
        // The first entry after the reset opens a block.
        CityFill(bin, 1);
        EXPECT_EQ(bin->GetBlockCount(), 1u);
    }
}

TEST(SlCityScapeRenderBin, EntriesCopyTheFirst19BytesAndFollowTheLinks)
{
    slCityTestDevice device;
    auto* bin = slCityScapeRenderBins_Register(new slCityScapeModelEntry_Model::RenderBin(4));
    for (uint32_t i = 0; i < 10; ++i)
    {
        // Three floats and seven single bytes make the 19 bytes that are copied. The last value,
        // 0xEE, is byte 19 and not part of the copy.
        const slCityTestPlacement p = {float(i), 2.0f, 3.0f, int8_t(i), 7, 8, 9, 10, 11, 12, 0xEE};
        slCityScapeRenderBinEntry* e = bin->AddEntry(&p);
        ASSERT_NE(e, nullptr);
        e->unused = 0x55; // byte 19 belongs to the bin
    }
    // Ten entries in blocks of 4 are held as 4, 4 and 2.
    EXPECT_EQ(bin->GetBlockCount(), 3u);
    std::vector<float> xs;
    for (const uint8_t* block = bin->GetFirstBlock(); block != nullptr; block = bin->GetNextBlock(block))
        for (uint32_t i = 0; i < bin->GetBlockEntryCount(block); ++i)
        {
            // The entries lie packed from the start of a block, so the block's address is also
            // that of its first entry.
            const auto* e = reinterpret_cast<const slCityScapeRenderBinEntry*>(block) + i;
            xs.push_back(e->x);
            EXPECT_EQ(e->areaLight, 12);
            // Both fields were set from the same index, so this shows that the bytes of an entry
            // stayed together.
            EXPECT_EQ(e->condition, int8_t(e->x));
        }
    EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(SlCityScapeRenderBin, AFullPoolGivesNullAndTheRateLimitedError)
{
    // Room for one block of 8 (8 x 20 + 4 bytes) and less than a second one.
    slCityTestDevice device(1024 + 200);
    twReportEveryRepeat every;
    auto* bin = slCityScapeRenderBins_Register(new slCityScapeModelEntry_Model::RenderBin(8));
    CityFill(bin, 8);
    twLogCapture log;
    const slCityTestPlacement p = {};
    // The first block is full, so the ninth entry needs a second one, which the pool cannot give.
    // The caller gets null and the bin keeps its 8 entries.
    EXPECT_EQ(bin->AddEntry(&p), nullptr);
    EXPECT_EQ(bin->GetEntryCount(), 8u);
    EXPECT_NE(log.Text().find("slCityScapeRenderBin::AddEntry has ran out of memory! Increase pool size."),
              std::string::npos);
    // The next frame starts from an empty pool.
    slCityScapeRenderBins_FrameReset();
    EXPECT_EQ(slCityScapeRenderBins_GetPool()->GetUsed(), 0u);
    // A new bin with blocks of 4 asks for 4 x 20 + 4 = 84 bytes. The old bin grew from 8 to 12
    // entries per block at the reset and would ask for 244.
    auto* other = slCityScapeRenderBins_Register(new slCityScapeModelEntry_Model::RenderBin(4));
    EXPECT_NE(other->AddEntry(&p), nullptr);
}

TEST(SlCityScapeRenderBinDeathTest, ABlockSizeThatIsNotAMultipleOf4IsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    slCityTestDevice device;
    slCityScapeModelEntry_Model::RenderBin bin(0);
    // 12 is accepted and 6 is not. The vertex fill takes entries four at a time, and blocks of
    // other sizes would leave a rest in every block.
    bin.SetEntriesPerBlock(12);
    EXPECT_EQ(bin.GetEntriesPerBlock(), 12u);
    // The expected text is a pattern, so its brackets are escaped.
    EXPECT_DEATH(bin.SetEntriesPerBlock(6), "Number of entries must be a multiple of 4 \\(was 6\\)");
}

TEST(SlCityScapeRenderBin, TooManyEntriesPerBufferForOneImpostorJobAreLoweredAtStartUp)
{
    // Mode 2 has a lower limit because its vertices carry a light and take 36 bytes instead of 20.
    // A value right at the limit, 1636 in mode 0, is kept.
    const struct
    {
        int32_t mode;
        uint32_t asked;
        uint32_t kept;
    } cases[] = {{0, 2000, 1636}, {0, 1636, 1636}, {2, 1636, 1168}, {2, 512, 512}};
    for (const auto& c : cases)
    {
        // The mode has to be set before the device is made, because the check runs once, at
        // start-up, for the mode in force then.
        slCityScape_SetShadingMode(c.mode);
        twLogCapture log;
        slCityTestDevice device(1u << 16, c.asked);
        EXPECT_EQ(slCityScapeRenderBins_GetSettings().maxEntriesPerBuffer, c.kept);
        // The setting is named in the log only when it was lowered, so a value that fits brings no
        // message.
        EXPECT_EQ(log.Text().find("MaxEntriesPerBuffer") != std::string::npos, c.asked != c.kept);
    }
}

TEST(SlCityScapeRenderBin, AfterTheSortTheThreeRangesCoverEveryBinOnce)
{
    slCityTestDevice device;
    // The kinds are mixed on purpose: two impostor, two shadow, two model bins and one damaged
    // model bin, with an impostor first.
    std::vector<slCityScapeRenderBin*> made = {
        new slCityScapeModelEntry_Impostor::RenderBin(nullptr), new slCityScapeModelEntry_Model::RenderBin(0),
        new slCityScapeModelEntry_Shadow::RenderBin(0),         new slCityScapeModelEntry_DamagedModel::RenderBin(0),
        new slCityScapeModelEntry_Impostor::RenderBin(nullptr), new slCityScapeModelEntry_Shadow::RenderBin(0),
        new slCityScapeModelEntry_Model::RenderBin(0)};
    for (slCityScapeRenderBin* bin : made)
        slCityScapeRenderBins_Register(bin);
    // Each range is a start and an end, with the end not included, so an empty range has two equal
    // values.
    uint32_t s0, s1, m0, m1, i0, i1;
    slCityScapeRenderBins_GetShadowRange(&s0, &s1);
    slCityScapeRenderBins_GetImpostorRange(&i0, &i1);
    EXPECT_EQ(s1 - s0, 0u); // unsorted: the impostor bin first hides the shadow bins
    EXPECT_EQ(i0, 0u);
    slCityScapeRenderBins_Sort(slCityScapeRenderBins_DefaultLess);
    slCityScapeRenderBins_GetShadowRange(&s0, &s1);
    slCityScapeRenderBins_GetModelRange(&m0, &m1);
    slCityScapeRenderBins_GetImpostorRange(&i0, &i1);
    // The order is shadow, model, impostor, with 2, 3 and 2 bins, and each range starts where the
    // one before it ends. The damaged bin counts in the model range.
    EXPECT_EQ(s0, 0u);
    EXPECT_EQ(s1, 2u);
    EXPECT_EQ(m0, 2u);
    EXPECT_EQ(m1, 5u);
    EXPECT_EQ(i0, 5u);
    EXPECT_EQ(i1, 7u);
    const utlRTTI* model = &slCityScapeModelEntry_Model::RenderBin::s_type;
    // Within the model range the plain model bins come before the damaged one.
    EXPECT_EQ(slCityScapeRenderBins_GetBin(2)->GetType(), model);
    EXPECT_EQ(slCityScapeRenderBins_GetBin(3)->GetType(), model);
    EXPECT_EQ(slCityScapeRenderBins_GetBin(4)->GetType(), &slCityScapeModelEntry_DamagedModel::RenderBin::s_type);
    // Each kind is its own by the type records: a damaged or shadow bin is no model bin.
    EXPECT_FALSE(slCityScapeModelEntry_DamagedModel::RenderBin::s_type.IsDerivedFrom(model));
    EXPECT_TRUE(slCityScapeModelEntry_Shadow::RenderBin::s_type.IsDerivedFrom(&slCityScapeRenderBin::s_type));
}

TEST(SlCityScapeRenderBin, OnlyShadersWithoutSimpleShadowUseTheirNoShadowVariantWhileCascadesAreOff)
{
    slCityTestDevice device;
    // The variants are loaded before the bin is given a shader, because that is when the bin looks
    // for the name with "_NOSHADOW" added.
    pmShader* plain = pmShader_Load("SL_Plain");
    pmShader* plainVariant = pmShader_Load("SL_Plain_NOSHADOW");
    pmShader* simple = pmShader_Load("SL_simpleshadow_x");
    pmShader* simpleVariant = pmShader_Load("SL_simpleshadow_x_NOSHADOW");
    pmShader* lonely = pmShader_Load("SL_Lonely");
    slCityScapeModelEntry_Model::RenderBin bin(0);
    bin.SetShader(plain);
    EXPECT_EQ(bin.GetNoShadowShader(), plainVariant);
    // The switch is global and read at the time of choosing, so the same bin gives another shader
    // without being set up again.
    slCityScapeRenderBins_SetCascadedShadows(true);
    EXPECT_EQ(bin.ChooseShader(), plain);
    slCityScapeRenderBins_SetCascadedShadows(false);
    EXPECT_EQ(bin.ChooseShader(), plainVariant);
    bin.SetShader(simple);
    // The variant is loaded, but the name contains "simpleshadow", so it is not looked for.
    EXPECT_EQ(bin.GetNoShadowShader(), nullptr);
    EXPECT_EQ(bin.ChooseShader(), simple);
    bin.SetShader(lonely); // no variant is loaded for it
    // Without a variant the bin falls back to its own shader and never returns null for it.
    EXPECT_EQ(bin.ChooseShader(), lonely);
    for (pmShader* s : {plain, plainVariant, simple, simpleVariant, lonely})
        pmShader_Destroy(s);
}

TEST(SlCityScapeInstanceFill, VerticesCarryPositionFadeBytesAndTheEntrysLight)
{
    // Six entries are one group of four and two more, so both ways through the fill are used. The
    // fade goes up in fifths, as 51 / 255 = 0.2, and the last entry has light 255, which means
    // none.
    std::vector<slCityScapeRenderBinEntry> entries(6);
    for (uint32_t i = 0; i < entries.size(); ++i)
        entries[i] = {float(i), 1.0f, 2.0f, int8_t(i % 3), uint8_t(51 * i), 10, 20, 30, 40, uint8_t(i == 5 ? 255 : i % 2), 0};
    // The plain fill handles four at a time and the rest one by one: every count checks both.
    for (uint32_t count = 0; count <= 6; ++count)
    {
        // There is room for one vertex more than is filled. The fill starts at vertex 1, as its
        // last argument says, so the marked bytes of vertex 0 must survive.
        std::vector<uint8_t> out(count * 20 + 20, 0xCD);
        EXPECT_EQ(slCityScapeImpostor_FillVertices(count, entries.data(), out.data(), 1), count * 20);
        for (uint32_t i = 0; i < count; ++i)
        {
            float v[4];
            std::memcpy(v, &out[20 * (i + 1)], 16);
            EXPECT_EQ(v[0], float(i));
            // The fourth float packs two values: the condition as a whole number and, below it,
            // 0.999 less the fade. Entry 2 has 2 + 0.999 - 102 / 255 = 2.599.
            EXPECT_FLOAT_EQ(v[3], float(i % 3) + 0.999f - float(51 * i) / 255.0f);
            EXPECT_EQ(out[20 * (i + 1) + 16], 10);
            EXPECT_EQ(out[20 * (i + 1) + 19], 40);
        }
        EXPECT_EQ(out[0], 0xCD); // vertex 0 left alone
    }
    // Two lights of four floats each: light 0 starts with 1 and light 1 ends with 8.
    const float lights[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // A lit vertex is the plain one of 20 bytes followed by the four floats of its light, 36 bytes
    // in all, so the light of vertex i is at 36 * i + 20.
    std::vector<uint8_t> lit(6 * 36);
    EXPECT_EQ(slCityScapeImpostor_FillLitVertices(6, entries.data(), lit.data(), 0, 2, lights), 6u * 36u);
    float light[4];
    std::memcpy(light, &lit[36 * 0 + 20], 16); // light 0
    EXPECT_EQ(light[0], 1.0f);
    std::memcpy(light, &lit[36 * 1 + 20], 16); // light 1
    EXPECT_EQ(light[3], 8.0f);
    std::memcpy(light, &lit[36 * 5 + 20], 16); // 255: none
    EXPECT_EQ(light[0], 0.0f);
    EXPECT_EQ(light[3], 0.0f);
    std::vector<uint8_t> model(36);
    // Entry 1 has condition 1 and fade 51. The impostor fill would write 1.799 here, while the
    // model fill leaves the fade out.
    slCityScapeModelBin_FillLitVertices(1, &entries[1], model.data(), 0, 2, lights);
    float w;
    std::memcpy(&w, &model[12], 4);
    EXPECT_EQ(w, 1.0f); // the condition alone
}

TEST(SlCityScapeImpostorBin, BatchesTakeABlockAtATimeInMultiplesOf4)
{
    slCityTestDevice device;
    // A job never crosses a block or a buffer, and takes a multiple of 4 entries unless fewer than
    // 4 are left. With buffers of 5, the first takes 4 and 1 from a block of 8; the second takes
    // the 3 left there and then the 2 of the next block. With 13 entries in one buffer, the second
    // block's 5 are split into 4 and 1.
    const struct
    {
        uint32_t entries, block, capacity;
        std::vector<uint32_t> jobs;
        std::vector<uint32_t> buffers;
    } cases[] = {
        {10, 8, 100, {8, 2}, {10}},
        {10, 8, 5, {4, 1, 3, 2}, {5, 5}}, // the second buffer starts with 3 left of the block
        {13, 8, 13, {8, 4, 1}, {13}},
        {3, 8, 100, {3}, {3}},
    };
    for (const auto& c : cases)
    {
        auto* bin = new slCityScapeModelEntry_Impostor::RenderBin(nullptr);
        slCityScapeRenderBins_Register(bin);
        bin->SetEntriesPerBlock(c.block);
        CityFill(bin, c.entries);
        std::vector<slCityScapeImpostorBatch> batches;
        std::vector<uint32_t> buffers;
        ASSERT_TRUE(bin->PlanBatches(c.capacity, &batches, &buffers));
        std::vector<uint32_t> jobs;
        float next = 0.0f;
        for (const slCityScapeImpostorBatch& b : batches)
        {
            jobs.push_back(b.count);
            // CityFill put the index into x, so the first entry of a batch must have the number of
            // entries taken so far. A skipped or repeated entry would break this.
            EXPECT_EQ(b.entries[0].x, next); // the batches follow the entries in order
            next += float(b.count);
        }
        EXPECT_EQ(jobs, c.jobs) << c.entries << " in blocks of " << c.block;
        EXPECT_EQ(buffers, c.buffers);
        // The registry and its pool are started again, so that the next case does not share them
        // with this bin.
        slCityScapeRenderBins_Shutdown();
        slCityScapeRenderBins_Startup(slCityScapeRenderBinSettings{});
    }
}

TEST(SlCityScapeImpostorBinDeathTest, ASeventeenthBufferIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    slCityTestDevice device;
    auto* bin = new slCityScapeModelEntry_Impostor::RenderBin(nullptr);
    slCityScapeRenderBins_Register(bin);
    // With 2 entries per buffer, 17 entries need 9 buffers. With 1 they need 17, one more than a
    // bin may have.
    CityFill(bin, 17);
    std::vector<slCityScapeImpostorBatch> batches;
    std::vector<uint32_t> buffers;
    EXPECT_TRUE(bin->PlanBatches(2, &batches, &buffers));
    EXPECT_EQ(buffers.size(), 9u);
    EXPECT_DEATH(bin->PlanBatches(1, &batches, &buffers), "Too many vertex buffers required for this impostor bin");
}

TEST(SlCityScapeImpostorBin, TheNoModelTextureIsNeverFaded)
{
    // The fades are fade-in start and range, then fade-out start and range. The no-model name is
    // matched at the end of the texture name: a prefix such as "lib" does no harm, but a further
    // "_x" makes it an ordinary texture. A missing name gets the ordinary fades.
    const struct
    {
        const char* texture;
        float fades[4];
    } cases[] = {
        {"house_a_3_d", {350.0f, 150.0f, 2000.0f, 2000.0f}},
        {"lib_CityScape_No_Model_d", {0.0f, 0.0f, 9999999.0f, 0.0f}},
        {"_CityScape_No_Model_d_x", {350.0f, 150.0f, 2000.0f, 2000.0f}},
        {nullptr, {350.0f, 150.0f, 2000.0f, 2000.0f}},
    };
    for (const auto& c : cases)
    {
        slCityScapeModelEntry_Impostor::RenderBin bin(nullptr);
        bin.SetFovScalar(3.0f);
        bin.ApplyTextureFades(c.texture);
        // Writing a null text to a stream is not allowed, so the case without a texture prints a
        // word instead.
        EXPECT_EQ(bin.m_fadeInNear, c.fades[0]) << (c.texture ? c.texture : "(none)");
        EXPECT_EQ(bin.m_fadeInRange, c.fades[1]);
        EXPECT_EQ(bin.m_fadeOutNear, c.fades[2]);
        EXPECT_EQ(bin.m_fadeOutRange, c.fades[3]);
    }
}

TEST(SlCityScapeImpostorBinDeathTest, TheJobKernelFillsItsBatchAndStopsOnAWrongCount)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<slCityScapeRenderBinEntry> entries(5);
    // Entry 0 uses light 0 and the others have 255, no light, so one batch shows both results.
    for (uint32_t i = 0; i < 5; ++i)
        entries[i] = {float(i), 0.0f, 0.0f, 1, 0, 0, 0, 0, 0, uint8_t(i == 0 ? 0 : 255), 0};
    const float lights[4] = {9, 8, 7, 6};
    // Five entries take 5 * 20 = 100 bytes, or 5 * 36 = 180 with a light. The last case announces
    // 90, and the kernel notices only after it has written its 100.
    const struct
    {
        uint32_t areaLight, expected;
        const char* fatal;
    } cases[] = {{0, 100, nullptr},
                 {1, 180, nullptr},
                 {0, 90, "Wrote weird number of bytes \\( written = 100, expected = 90 \\)"}};
    for (const auto& c : cases)
    {
        std::vector<uint8_t> out(200, 0);
        // The kernel gets its input through numbered slots and not as arguments. The pointers are
        // entries, lights and output; the words are the entry count, the expected bytes, the
        // area-light switch and the number of lights. Test and kernel have to agree on these
        // slots.
        alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
        Job_SetPointer(area, 0, entries.data());
        Job_SetPointer(area, 1, lights);
        Job_SetPointer(area, 12, out.data());
        Job_SetWord(area, 24, 5);
        Job_SetWord(area, 25, c.expected);
        Job_SetWord(area, 26, c.areaLight);
        Job_SetWord(area, 27, 1);
        JobKernelArgs args{area, nullptr, nullptr, 2};
        if (c.fatal != nullptr)
        {
            // Only the child process stops. The test itself goes on, and there is no output to
            // check here because the child did the writing.
            EXPECT_DEATH(SL_CityscapeImpostorVertexBufferJob(&args), c.fatal);
            continue;
        }
        SL_CityscapeImpostorVertexBufferJob(&args);
        if (c.areaLight != 0)
        {
            float light[4];
            // The light follows the first 20 bytes of a vertex: entry 0 has the given one, and
            // entry 1, in the next 36 bytes, has zeros.
            std::memcpy(light, &out[20], 16);
            EXPECT_EQ(light[0], 9.0f);
            std::memcpy(light, &out[36 + 20], 16);
            EXPECT_EQ(light[0], 0.0f);
        }
    }
}

TEST(SlCityScapeImpostorPass, JobsFillPooledBuffersAndThePassWaitsOnceAndCounts)
{
    slCityTestDevice device;
    jobManagerSettings settings;
    settings.workerThreadCount = 2;
    jobManager* jobs = jobManager::CreateInstance(settings);
    jobs->Start();
    // Each buffer holds 8 instances of 20 bytes and there are 16 of them. The 8 given to
    // slCityScapeInstanceBuffers_Set has to match this size, or a job would write past its buffer.
    pmVertexBufferPool* pool = pmVertexBufferPool_Create(8 * 20, 16);
    ASSERT_NE(pool, nullptr);
    slCityScapeInstanceBuffers_Set(pool, 8);
    std::vector<slCityScapeModelEntry_Impostor::RenderBin*> bins;
    for (int i = 0; i < 2; ++i)
    {
        bins.push_back(new slCityScapeModelEntry_Impostor::RenderBin(nullptr));
        slCityScapeRenderBins_Register(bins.back());
    }
    CityFill(bins[0], 50);
    CityFill(bins[1], 3);
    // The counters are global, so they are cleared to hold this one pass.
    slRenderStats_Reset();
    slCityScapeRenderBins_PrepareImpostors();
    // 50 entries in buffers of 8 need 7, with 2 entries in the last; the 3 entries of the other
    // bin take one more. That is 8 of the pool's 16.
    EXPECT_EQ(bins[0]->GetHandleCount(), 7u);
    EXPECT_EQ(bins[1]->GetHandleCount(), 1u);
    // Preparing only starts the jobs and leaves a handle to them. The draw must wait on it before
    // it uses the buffers.
    EXPECT_NE(slCityScapeImpostor_GetJobHandle().tracker, nullptr);
    slCityScapeRenderBins_DrawImpostorPass();
    EXPECT_EQ(slCityScapeImpostor_GetJobHandle().tracker, nullptr); // waited on and cleared
    EXPECT_EQ(slRenderStats_GetInstances(), 53u);
    // Each instance is drawn as a quad of four vertices, so 53 instances count 212.
    EXPECT_EQ(slRenderStats_GetVertices(), 4u * 53u);
    // Every buffer went back to the pool.
    std::vector<pmVertexBufferHandle*> handles;
    // Taking all 16 buffers works only if the 8 used above were given back. Without blocking, a
    // missing one gives null and fails the check, where a blocking call could hang the test.
    for (int i = 0; i < 16; ++i)
        handles.push_back(pmVertexBufferPool_AquireHandle(pool, pmVertexBufferPool_NonBlocking));
    for (pmVertexBufferHandle* h : handles)
    {
        EXPECT_NE(h, nullptr);
        if (h != nullptr)
            pmVertexBufferPool_ReleaseHandle(h);
    }
    // The bins go before the pool their buffers came from, and the job manager goes last.
    slCityScapeRenderBins_Shutdown();
    slCityScapeRenderBins_Startup(slCityScapeRenderBinSettings{});
    pmVertexBufferPool_Destroy(pool);
    jobManager::DestroyInstance();
}

TEST(SlCityScapePlacementMatrix, TheMatrixMovesPointsAsTransformPointDoes)
{
    // The bytes include both ends and the middle of their range, and the two scales differ in
    // every case but the first, so that mixed-up axes would show.
    const struct
    {
        uint8_t sine, cosine, scaleX, scaleZ;
    } cases[] = {{127, 255, 127, 127}, {255, 127, 0, 255}, {30, 200, 255, 0}, {0, 127, 90, 180}};
    // The origin tests the translation alone, since every product with it is zero; the other two
    // points bring in rotation and scale.
    const maVector3D points[] = {maVector3D(0, 0, 0), maVector3D(1, 2, 3), maVector3D(-4, 0.5f, 7)};
    for (const auto& c : cases)
    {
        // Fields not named below start as zero.
        slCityScapePlacement p{};
        p.position = maVector3D(10.0f, -3.0f, 25.0f);
        p.sine = c.sine;
        p.cosine = c.cosine;
        p.scaleX = c.scaleX;
        p.scaleZ = c.scaleZ;
        maMatrix4x4 m;
        p.GetMatrix(&m);
        for (const maVector3D& point : points)
        {
            maVector3D expected;
            p.TransformPoint(&expected, point);
            for (int k = 0; k < 3; ++k)
            {
                // Points are row vectors: the rows of the matrix are weighted by x, y and z, and
                // the translation is in the fourth row.
                const float got = point.x * m.m[0][k] + point.y * m.m[1][k] + point.z * m.m[2][k] + m.m[3][k];
                // The index k steps from x to y and z, which relies on the three floats lying next
                // to each other in the vector.
                EXPECT_NEAR(got, (&expected.x)[k], 1e-4f) << int(c.sine) << " " << k;
            }
        }
    }
}
