// Cityscape model libraries and chunks: the library file, entries made at once, chunks streamed
// into their nine entries, the two header layouts, missing and failed chunks and malformed input.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../../../GraphicsLibrary/Source/PM_TexturePackTestSupport.h"
#include "Cityscape/Renderer/SL_CityScapeImpostor.h"
#include "Cityscape/Renderer/SL_CityScapeModelLibrary.h"
#include "MT_Tool.h"
#include "PHY_CollisionModelPrototype.h"
#include "PM_Model.h"
#include "PM_Texture.h"
#include "SL_CityScapeTestSupport.h"

namespace
{
std::vector<uint8_t> CityModelFile(const char* shader)
{
    // One material and one box on one node make a single draw, so an entry filled from this model
    // has exactly one bin.
    return slCityTestModelFile(std::string("material m\n  shader ") + shader +
                               "\nnode n\n  parent -\n  flags 1\n  box -1 -1 -1 1 1 1\n  mesh box\n  use m\n");
}

std::vector<uint8_t> CityCollisionFile()
{
    phyCollisionModelPrototype prototype;
    // A prototype with a bare root node is enough: the tests ask only whether a chunk has
    // collision, not what is in it.
    prototype.root = new phyCollisionModelNode();
    std::vector<uint8_t> bytes;
    prototype.SaveToMemory(&bytes);
    return bytes;
}

class SlCityScapeLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        // The shader manager comes before the model manager, because arriving chunks build bins
        // that need its shaders. TearDown goes the other way round.
        slCityScapeModelShaderManager::CreateInstance()->LoadShaders();
        m_manager = slCityScapeModelManager::CreateInstance();
    }
    void TearDown() override
    {
        slCityScapeModelManager::DestroyInstance();
        slCityScapeModelShaderManager::DestroyInstance();
    }

    // A chunk "cityscape/<name>.cityscape.w32.chunk" with its impostor textures in its pack.
    void AddChunk(const std::string& name, bool oldHeader = false, bool collision = false)
    {
        slCityScapeModelChunkParts parts;
        // The two models name different shaders: the detailed one is specular and so gets the
        // undamaged replacement, while the simple one keeps PM_Model.
        parts.detailedModel = CityModelFile("SL_CityScapeSpec");
        parts.simpleModel = CityModelFile("PM_Model");
        // Every value tells where it came from. Impostor 1 holds 10 to 14, of which the first
        // three are the offset and the last two the half size, so an entry filled from the wrong
        // impostor shows up at once.
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 5; ++k)
                parts.impostors[i][k] = float(10 * i + k);
        // Without this the collision part stays empty, and a chunk with no collision size must
        // load without a collision model.
        if (collision)
            parts.collision = CityCollisionFile();
        // The pack holds one texture each for the undamaged, minor and major impostor. The damage
        // suffix goes between the chunk's name and "_3_d", as in house_amin_3_d.
        const pmTestPack pack = pmTestBuildPack({{name + "_3_d", pmTestImage(4)},
                                                 {name + "min_3_d", pmTestImage(4)},
                                                 {name + "maj_3_d", pmTestImage(4)}});
        parts.packHeader = pack.header;
        parts.packImages = pack.images;
        parts.oldHeader = oldHeader;
        std::vector<uint8_t> main, vram;
        slCityScapeModelChunk_Write(parts, &main, &vram);
        m_files.Add("cityscape/" + name + ".cityscape.w32.chunk", main, vram);
    }
    void AddRawChunk(const std::string& name, std::vector<uint8_t> main)
    {
        // The main block is stored as given, so a test can use headers that name impossible parts
        // or versions. The second block is just 16 zero bytes.
        m_files.Add("cityscape/" + name + ".cityscape.w32.chunk", std::move(main), std::vector<uint8_t>(16, 0));
    }
    void WriteLibrary(const std::string& file, const std::vector<uint8_t>& bytes)
    {
        // The file goes into the folder behind m_files, which the tests mount first. Binary mode
        // matters because a byte of 10 in the data must not be turned into a line end of two
        // bytes.
        std::ofstream out(m_files.Path() + "/" + file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    bool LoadAll()
    {
        // Loading moves on inside Update, so it is called on every poll. The wait ends when the
        // state is no longer Loading, which includes Failed, so a caller that needs success has to
        // check the state afterwards.
        return pmTestPollUntil([&] {
            m_manager->Update();
            return m_manager->GetLoadState() != slCityScapeModelLibrary::State_Loading;
        });
    }

    slCityTestDevice m_device;
    pmTestChunkFiles m_files;
    // Borrowed from the singleton: created in SetUp and destroyed in TearDown.
    slCityScapeModelManager* m_manager = nullptr;
};

const char* CityDiffuseName(slCityScapeModelEntry* entry)
{
    // An entry whose texture was not found has no bin, and gives an empty name instead of a read
    // past the end. The cast below holds for impostor entries only, which are 7 to 9 of each
    // chunk.
    if (entry->GetRenderBinCount() == 0)
        return "";
    return pmTexture_GetName(static_cast<slCityScapeModelEntry_Impostor::RenderBin*>(entry->GetRenderBin(0))->m_diffuse);
}
} // namespace

TEST(SlCityScapeLibraryFile, MalformedFilesAreRefusedWithAReason)
{
    // Builds a file image from header words followed by raw name bytes. The words are copied in
    // memory order, so on a little-endian machine 0x004C4D43 becomes the bytes C, M, L and 0.
    const auto words = [](std::vector<uint32_t> w, std::string tail) {
        std::vector<uint8_t> out(w.size() * 4);
        std::memcpy(out.data(), w.data(), out.size());
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    // The words are the magic, the library id and the number of names. Each name takes at least
    // its end byte, so 5 names cannot fit in 4 bytes. 3 names could, but "a" and "b" use all four
    // bytes and the third has no end. An empty name is allowed, as the last case shows. The tails
    // are given with their length because a plain literal would stop at its first zero.
    const struct
    {
        std::vector<uint8_t> bytes;
        const char* reason; // null: read
        size_t names;
    } cases[] = {
        {words({0x014C4D43, 1, 0}, ""), "invalid magic, or version does not match", 0}, // "CML" version 1
        {words({0x004C4D44, 1, 0}, ""), "invalid magic", 0},
        {{'C', 'M'}, "invalid magic", 0},
        {words({0x004C4D43, 1}, ""), "too short", 0},
        {words({0x004C4D43, 1, 0xFFFFFFFF}, ""), "more chunks", 0},
        {words({0x004C4D43, 1, 5}, std::string("a\0b\0", 4)), "more chunks", 0},
        {words({0x004C4D43, 1, 3}, std::string("a\0b\0", 4)), "not terminated", 0},
        {words({0x004C4D43, 1, 2}, std::string("a\0bc", 4)), "not terminated", 0},
        {words({0x004C4D43, 7, 2}, std::string("a\0\0", 3)), nullptr, 2},
    };
    // A refused file must also leave the list of names empty, so the expected number of names is 0
    // for every case with a reason.
    for (const auto& c : cases)
    {
        uint32_t id = 0;
        std::vector<std::string> names;
        std::string error;
        const bool read = slCityScapeModelLibrary_ParseFile(c.bytes.data(), c.bytes.size(), &id, &names, &error);
        EXPECT_EQ(read, c.reason == nullptr);
        if (c.reason != nullptr)
        {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
        EXPECT_EQ(names.size(), c.names);
    }
}

TEST(SlCityScapeChunkHeader, PartsOutsideTheBlockFailTheChunk)
{
    slCityScapeModelChunkParts parts;
    // Only the detailed model has content. The writer's own output has to parse before the damaged
    // copies below can prove anything.
    parts.detailedModel.assign(40, 1);
    std::vector<uint8_t> main, vram;
    slCityScapeModelChunk_Write(parts, &main, &vram);
    slCityScapeModelChunkHeader h;
    ASSERT_EQ(slCityScapeModelChunk_ParseHeader(main.data(), uint32_t(main.size()), &h), slCityScapeChunkParse_Ok);
    EXPECT_EQ(h.detailedSize, 40u);
    // Each case overwrites one 32-bit word of a good header. An impostor is five floats, 20 bytes,
    // so one that starts 8 bytes before the end runs 12 bytes over. Adding a size of 0xFFFFFFFF to
    // an offset in 32 bits gives the offset less one, which would look as if it fitted. The last
    // case writes a legal value and has to pass.
    const struct
    {
        uint32_t offset, value;
        int32_t result;
    } cases[] = {
        {4, 3, slCityScapeChunkParse_BadVersion},
        {8, 0xFFFFFFC0, slCityScapeChunkParse_OutOfBlock},    // detailed offset
        {12, 0xFFFFFFFF, slCityScapeChunkParse_OutOfBlock},   // detailed size wraps the end
        {24, uint32_t(main.size()) - 8, slCityScapeChunkParse_OutOfBlock}, // impostor 0 runs over
        {48, uint32_t(main.size()) + 1, slCityScapeChunkParse_OutOfBlock}, // pack
        {60, 1u << 30, slCityScapeChunkParse_OutOfBlock},     // collision size
        {8, 66, slCityScapeChunkParse_OutOfBlock},            // a model not on a word
        {60, 0, slCityScapeChunkParse_Ok},
    };
    for (const auto& c : cases)
    {
        // A fresh copy for each case, so that the changes do not add up.
        std::vector<uint8_t> bad = main;
        std::memcpy(&bad[c.offset], &c.value, 4);
        EXPECT_EQ(slCityScapeModelChunk_ParseHeader(bad.data(), uint32_t(bad.size()), &h), c.result) << c.offset;
    }
    // The collision size at byte 60 is the last word of the header, so 64 bytes are needed and 63
    // are one too few. The size is what counts here, as the buffer itself is longer.
    for (uint32_t size : {0u, 3u, 40u, 63u})
        EXPECT_EQ(slCityScapeModelChunk_ParseHeader(main.data(), size, &h), slCityScapeChunkParse_OutOfBlock) << size;
}

TEST_F(SlCityScapeLibrary, ALibraryMakesAllItsEntriesAtOnce)
{
    AddChunk("house_a");
    AddChunk("house_b");
    m_files.Mount();
    // No chunk was added for "nowhere", so the library has to cope with a name that leads to no
    // file.
    WriteLibrary("city.cml.w32", slCityScapeModelLibrary_Write(12, {"house_a", "house_b", "nowhere"}));
    twLogCapture log;
    ASSERT_TRUE(m_manager->LoadLibrary("city.cml.w32"));
    slCityScapeModelLibrary* library = m_manager->GetLibrary(0);
    EXPECT_EQ(library->GetState(), slCityScapeModelLibrary::State_Loading);
    // Nine entries for each of the three names and one in front for "no model": 3 * 9 + 1 = 28.
    ASSERT_EQ(library->GetEntryCount(), 28u);
    // A model id has the library's id in its upper 16 bits and the entry's index in the lower
    // ones. Index 0 is the entry without a model.
    EXPECT_STREQ(m_manager->GetModelEntry(12u << 16)->GetName(), "_CityScape_No_Model.csi");
    EXPECT_EQ(m_manager->GetModelEntry(12u << 16)->GetKind(), slCityScapeModelEntry::Kind_NoModel);
    // Kinds within a group of nine: three models, three damaged models, three impostors. Entry 10
    // has (10 - 1) % 9 = 0 and so starts the second group.
    const int32_t kinds[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    for (uint32_t i = 1; i <= 27; ++i)
    {
        slCityScapeModelEntry* entry = m_manager->GetModelEntry((12u << 16) | i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetKind(), kinds[(i - 1) % 9]);
        EXPECT_STREQ(entry->GetName(), i <= 9 ? "house_a" : i <= 18 ? "house_b" : ""); // the missing one: empty
    }
    EXPECT_EQ(m_manager->GetModelEntry(13u << 16), nullptr);
    // The missing chunk warned; the library still completes.
    EXPECT_NE(log.Text().find("Failed to load cityscape chunk 'cityscape/nowhere.cityscape.w32.chunk'"),
              std::string::npos);
    ASSERT_TRUE(LoadAll());
    EXPECT_EQ(m_manager->GetLoadState(), slCityScapeModelLibrary::State_Loaded);
    // Entry 19 is the first of the missing chunk and stays without bins; entry 10 is the first of
    // house_b.
    EXPECT_EQ(m_manager->GetModelEntry((12u << 16) | 19)->GetRenderBinCount(), 0u);
    EXPECT_EQ(m_manager->GetModelEntry((12u << 16) | 10)->GetRenderBinCount(), 1u);
}

TEST_F(SlCityScapeLibrary, AnArrivedChunkFillsItsNineEntries)
{
    AddChunk("house_a");
    m_files.Mount();
    WriteLibrary("city.cml.w32", slCityScapeModelLibrary_Write(3, {"house_a"}));
    ASSERT_TRUE(m_manager->LoadLibrary("city.cml.w32"));
    slCityScapeModelLibrary* library = m_manager->GetLibrary(0);
    // A structure marks the major-damage impostor before the chunk arrives.
    library->GetEntry(9)->SetDamageMark(1, 2);
    ASSERT_TRUE(LoadAll());
    EXPECT_EQ(library->GetState(), slCityScapeModelLibrary::State_Loaded);
    slCityScapeModelChunk* chunk = library->GetChunk(0);
    EXPECT_STREQ(chunk->m_name, "house_a");
    EXPECT_EQ(chunk->m_collision, nullptr);
    // Entries 1 to 3 are the models and 4 to 6 the damaged models, which take bins of another
    // type.
    for (uint32_t i = 1; i <= 3; ++i)
    {
        ASSERT_EQ(library->GetEntry(i)->GetRenderBinCount(), 1u) << i;
        EXPECT_EQ(library->GetEntry(i)->GetRenderBin(0)->GetType(), &slCityScapeModelEntry_Model::RenderBin::s_type);
        EXPECT_EQ(library->GetEntry(i + 3)->GetRenderBin(0)->GetType(),
                  &slCityScapeModelEntry_DamagedModel::RenderBin::s_type);
    }
    // The first entry draws the detailed model and the third the simple one; both point at the
    // models the chunk holds.
    EXPECT_EQ(library->GetEntry(1)->m_model.model, chunk->m_detailed);
    EXPECT_EQ(library->GetEntry(3)->m_model.model, chunk->m_simple);
    // The detailed model's specular material was remapped in place (set 0) and replaced.
    EXPECT_STREQ(pmShader_GetName(static_cast<slCityScapeModelEntry_Model::RenderBin*>(library->GetEntry(1)->GetRenderBin(0))
                                      ->GetShader()),
                 "SL_CityScapeSpec_Undamaged");
    EXPECT_STREQ(CityDiffuseName(library->GetEntry(7)), "house_a_3_d");
    EXPECT_STREQ(CityDiffuseName(library->GetEntry(8)), "house_amin_3_d");
    // The marked entry shows the plain texture, although house_amaj_3_d is in the pack as well.
    EXPECT_STREQ(CityDiffuseName(library->GetEntry(9)), "house_a_3_d");
    // Entry 8 is the second impostor, whose values are 10 to 14: the offset starts at 10 and the
    // second half size is 14.
    auto* impostor = static_cast<slCityScapeModelEntry_Impostor::RenderBin*>(library->GetEntry(8)->GetRenderBin(0));
    EXPECT_EQ(impostor->m_offset[0], 10.0f);
    EXPECT_EQ(impostor->m_halfSize[1], 14.0f);
    // The chunk was added without collision, so there is nothing to find under its name.
    EXPECT_EQ(m_manager->FindChunkCollision("HOUSE_A"), nullptr);
}

TEST_F(SlCityScapeLibrary, BothHeaderLayoutsLoadAndOnlyACollisionSizeGivesCollision)
{
    AddChunk("old", true);
    AddChunk("plain");
    AddChunk("solid", false, true);
    m_files.Mount();
    WriteLibrary("city.cml.w32", slCityScapeModelLibrary_Write(5, {"old", "plain", "solid"}));
    ASSERT_TRUE(m_manager->LoadLibrary("city.cml.w32"));
    // The capture starts after LoadLibrary and still sees the collision message, because that is
    // logged when the chunk arrives.
    twLogCapture log;
    ASSERT_TRUE(LoadAll());
    EXPECT_EQ(m_manager->GetLoadState(), slCityScapeModelLibrary::State_Loaded);
    slCityScapeModelLibrary* library = m_manager->GetLibrary(0);
    // The old layout carries no collision size. The parsed header shows it as 0, so later code
    // need not know which layout was read.
    EXPECT_EQ(library->GetChunk(0)->m_header.collisionSize, 0u);
    EXPECT_EQ(library->GetChunk(0)->m_collision, nullptr);
    EXPECT_NE(library->GetChunk(0)->m_detailed, nullptr);
    EXPECT_EQ(library->GetChunk(1)->m_collision, nullptr);
    EXPECT_NE(library->GetChunk(2)->m_collision, nullptr);
    // The lookup ignores case: "Solid" finds the chunk named "solid".
    EXPECT_EQ(m_manager->FindChunkCollision("Solid"), library->GetChunk(2)->m_collision);
    EXPECT_NE(log.Text().find("Found detailed cityscape collision for solid"), std::string::npos);
    EXPECT_EQ(library->GetEntry(1)->GetRenderBinCount(), 1u);
}

TEST_F(SlCityScapeLibrary, AFailedChunkFailsTheLoadAtOnce)
{
    AddChunk("house_a");
    AddChunk("house_b");
    // Magic and version are right, but the detailed model is said to start at byte 4096 of a block
    // of 64 bytes.
    std::vector<uint8_t> outside(64, 0);
    const uint32_t header[4] = {slCityScapeModelChunk_Magic, 2, 4096, 16};
    std::memcpy(outside.data(), header, sizeof(header));
    AddRawChunk("outside", outside);
    m_files.Mount();
    // The file is cut after the mount, so the chunk is still found by name and the failure comes
    // from reading it.
    pmTestChunkFiles::Cut("cityscape/house_b.cityscape.w32.chunk", 10);
    WriteLibrary("a.cml.w32", slCityScapeModelLibrary_Write(1, {"house_a"}));
    WriteLibrary("b.cml.w32", slCityScapeModelLibrary_Write(2, {"house_b"}));
    WriteLibrary("c.cml.w32", slCityScapeModelLibrary_Write(3, {"outside"}));
    twLogCapture log;
    ASSERT_TRUE(m_manager->LoadLibrary("b.cml.w32"));
    // This waits for the one library and not for the manager's state as a whole, since more
    // libraries are added further down.
    ASSERT_TRUE(pmTestPollUntil([&] {
        m_manager->Update();
        return m_manager->GetLibrary(0)->GetState() != slCityScapeModelLibrary::State_Loading;
    }));
    EXPECT_EQ(m_manager->GetLibrary(0)->GetState(), slCityScapeModelLibrary::State_Failed);
    // A later library still loading does not hide the failure.
    ASSERT_TRUE(m_manager->LoadLibrary("a.cml.w32"));
    // No Update has run since this library was added, so it is still loading. The manager reports
    // the failure ahead of that.
    EXPECT_EQ(m_manager->GetLibrary(1)->GetState(), slCityScapeModelLibrary::State_Loading);
    EXPECT_EQ(m_manager->GetLoadState(), slCityScapeModelLibrary::State_Failed);
    EXPECT_NE(log.Text().find("IO Error streaming cityscape model chunk"), std::string::npos);
    // A header naming parts outside its block fails the same way.
    ASSERT_TRUE(m_manager->LoadLibrary("c.cml.w32"));
    ASSERT_TRUE(pmTestPollUntil([&] {
        m_manager->Update();
        return m_manager->GetLibrary(2)->GetState() != slCityScapeModelLibrary::State_Loading;
    }));
    EXPECT_EQ(m_manager->GetLibrary(2)->GetState(), slCityScapeModelLibrary::State_Failed);
    // The entries exist from the start, but a refused chunk puts no bins into them.
    EXPECT_EQ(m_manager->GetLibrary(2)->GetEntry(1)->GetRenderBinCount(), 0u);
}

TEST_F(SlCityScapeLibrary, ARefusedFileLeavesNoLibrary)
{
    m_files.Mount();
    std::vector<uint8_t> bytes = slCityScapeModelLibrary_Write(1, {"house_a"});
    // Byte 3 is the top byte of the first word, so the magic becomes 0x014C4D43: the letters are
    // right and the version is not.
    bytes[3] = 1;
    WriteLibrary("bad.cml.w32", bytes);
    twLogCapture log;
    EXPECT_FALSE(m_manager->LoadLibrary("bad.cml.w32"));
    EXPECT_FALSE(m_manager->LoadLibrary("absent.cml.w32"));
    EXPECT_EQ(m_manager->GetLibraryCount(), 0u);
    // With no library there is nothing left to wait for, so the state counts as loaded.
    EXPECT_EQ(m_manager->GetLoadState(), slCityScapeModelLibrary::State_Loaded);
    EXPECT_NE(log.Text().find("Failed to load slCityScapeModelLibrary, invalid magic, or version does not match"),
              std::string::npos);
}

TEST_F(SlCityScapeLibrary, ASingleModelLibraryIsCompleteWhenMade)
{
    AddChunk("tower");
    m_files.Mount();
    // This call is given a longer path, and nothing is checked after it. Its library is destroyed,
    // so the next one takes index 0.
    m_manager->CreateSingleModelLibrary("some/folder/cityscape/tower.cityscape.w32.chunk");
    m_manager->DestroyAllLibraries();
    m_manager->CreateSingleModelLibrary("cityscape/tower.cityscape.w32.chunk");
    slCityScapeModelLibrary* library = m_manager->GetLibrary(0);
    // This library never goes through the loading states. Its own state stays NotLoaded, and the
    // manager still reports Loaded below.
    EXPECT_EQ(library->GetState(), slCityScapeModelLibrary::State_NotLoaded);
    EXPECT_EQ(library->GetEntryCount(), 10u);
    // The single-model library is reached under the id 6969. Entry 7 is its undamaged impostor,
    // and it has its texture although no Update has run.
    slCityScapeModelEntry* entry = m_manager->GetModelEntry((6969u << 16) | 7);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(CityDiffuseName(entry), "tower_3_d");
    EXPECT_EQ(m_manager->GetLoadState(), slCityScapeModelLibrary::State_Loaded);
}

TEST_F(SlCityScapeLibrary, AnUnsupportedVersionIsFatal)
{
    // In this style the child process runs the test again from its start, so the chunk and the
    // mount below are set up in the child too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<uint8_t> main(64, 0);
    const uint32_t magic = slCityScapeModelChunk_Magic;
    std::memcpy(main.data(), &magic, 4);
    // The version follows the 4-byte magic, and its lowest byte comes first. The header parser
    // only returns an error for such a version, whereas making a library from it has to stop the
    // program.
    main[4] = 3;
    AddRawChunk("future", main);
    m_files.Mount();
    EXPECT_DEATH(m_manager->CreateSingleModelLibrary("cityscape/future.cityscape.w32.chunk"), "unsupported version 3");
}
