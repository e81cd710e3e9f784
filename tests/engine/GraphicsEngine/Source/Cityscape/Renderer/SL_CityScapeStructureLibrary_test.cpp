// Structure libraries: versions, keys read as attributes or children, the two-reference damage
// form, name cutting and lookup, ids, binding reports and refused libraries.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Cityscape/SL_CityScape.h"
#include "Cityscape/Renderer/SL_CityScapeManager.h"
#include "Cityscape/Renderer/SL_CityScapeModelLibrary.h"
#include "Cityscape/SL_CityScapePlacement.h"
#include "Cityscape/Renderer/SL_CityScapePlacements.h"
#include "Cityscape/Renderer/SL_CityScapeStructureLibrary.h"
#include "../../../../GraphicsLibrary/Source/PM_TexturePackTestSupport.h"
#include "SL_CityScapeTestSupport.h"
#include "TW_TestSupport.h"
#include "UTL_XmlElement.h"

namespace
{
// Loads small structure libraries built as XML strings into the real managers and checks the
// structures, lookups and log text that come out. The fixture first puts one model library on disk
// and loads it, because structures refer to model entries by id. Ids pack a library number in the
// high 16 bits and an index in the low 16, so entry 1 of library 5 is 0x00050001. Later tests go
// on to placements and whole cities, which reach their structures through the same structure
// manager.
constexpr uint32_t kStructModelLib = 5;

// gtest builds a new fixture for each test, so library counts and ids start afresh every time.
// TearDown destroys the three managers, so nothing loaded in one test is seen by the next.
class SlCityScapeStructures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The managers are created in the order shaders, models, structures, and TearDown destroys
        // them in reverse. Keep the two lists mirrored when adding a manager.
        slCityScapeModelShaderManager::CreateInstance()->LoadShaders();
        m_models = slCityScapeModelManager::CreateInstance();
        m_files.Mount();
        const std::vector<uint8_t> bytes = slCityScapeModelLibrary_Write(kStructModelLib, {"tower", "hall"});
        std::ofstream out(m_files.Path() + "/m.cml.w32", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Closing flushes the stream; without it LoadLibrary could read a short or empty file,
        // since out lives until SetUp ends.
        out.close();
        twLogCapture quiet; // the chunks are not there: entries only
        ASSERT_TRUE(m_models->LoadLibrary("m.cml.w32"));
        m_structures = slCityScapeStructureManager::CreateInstance();
    }
    void TearDown() override
    {
        slCityScapeStructureManager::DestroyInstance();
        slCityScapeModelManager::DestroyInstance();
        slCityScapeModelShaderManager::DestroyInstance();
    }
    // Parses the text, loads it and frees the document before returning. Whatever a test reads
    // afterwards is read with the XML gone, so structures cannot lean on strings owned by the
    // document. The null check is an EXPECT, so text that does not parse marks the test failed but
    // still reaches the load call.
    bool Load(const std::string& text)
    {
        utlXmlElement* document = utlXmlElement::CreateFromString(crString(text.c_str()));
        EXPECT_NE(document, nullptr) << text;
        const bool ok = m_structures->LoadLibraryFromDocument(document, "test.mcsl");
        if (document != nullptr)
        {
            document->Destroy();
            delete document;
        }
        return ok;
    }
    // The version is passed as a whole element, so a test can leave it out by passing an empty
    // string. The id is fixed at 7, which is the library number to use when building structure ids
    // for libraries made here.
    static std::string Library(const std::string& version, const std::string& items, const std::string& effects = "")
    {
        return "<Library name=\"StructureLibrary\">" + version + "<ID>7</ID>" + effects + "<StructureList>" + items +
               "</StructureList></Library>";
    }
    // Looks an entry up by its index within the fixture's library, packing it into the full id.
    slCityScapeModelEntry* Entry(uint32_t index) { return m_models->GetModelEntry((kStructModelLib << 16) | index); }

    // Members are constructed before SetUp and destroyed after TearDown, so the device and the
    // mounted files outlive the managers.
    slCityTestDevice m_device;
    pmTestChunkFiles m_files;
    slCityScapeModelManager* m_models = nullptr;
    slCityScapeStructureManager* m_structures = nullptr;
};

TEST_F(SlCityScapeStructures, OnlyVersionsZeroToThreeAreRead)
{
    // 0 and 3 are the ends of the accepted range and 4 is the first value past it. A library with
    // no version at all is reported as -1, so it is refused rather than read as version 0.
    const struct
    {
        const char* version;
        bool ok;
        const char* found;
    } cases[] = {
        {"<Version>0</Version>", true, nullptr},
        {"<Version>3</Version>", true, nullptr},
        {"<Version>4</Version>", false, "Found (4) expected (3)."},
        {"", false, "Found (-1) expected (3)."},
    };
    for (const auto& c : cases)
    {
        twLogCapture log;
        EXPECT_EQ(Load(Library(c.version, "<S><Name>a</Name></S>")), c.ok) << c.version;
        if (c.found != nullptr)
        {
            EXPECT_NE(log.Text().find(std::string("Incorrect version number. ") + c.found), std::string::npos)
                << log.Text();
        }
    }
    // The count is two although both accepted libraries carry id 7: a repeated id does not stop
    // the second from loading.
    EXPECT_EQ(m_structures->GetLibraryCount(), 2u); // the refused ones are gone
}

TEST_F(SlCityScapeStructures, ItemsTakeTheirKeysOrTheDefaults)
{
    const std::string items =
        // attributes, version 2 ignores BackFaceCullingOn
        "<S Name=\"maps/x/Tower\" TotalHealth=\"250\" CanRaze=\"0\" BackFaceCullingOn=\"0\""
        " MinorDamageThreshold=\"0.8\" MajorDamageThreshold=\"0.2\">"
        "<BoundingBox minX=\"-1\" minY=\"0\" minZ=\"-2\" maxX=\"1\" maxY=\"4\" maxZ=\"2\"/>"
        "<LodDistances><d>10</d><d>20</d><d>30</d><d>40</d></LodDistances></S>"
        // children, empty optional values take defaults; a LodDistances of three keeps them
        "<S><Name>dir\\sub/more\\Hall</Name><TotalHealth></TotalHealth>"
        "<BoundingBox><minX>-1</minX><minY><value>0</value></minY><minZ>-2</minZ><maxX>1</maxX><maxY>4</maxY>"
        "<maxZ>2</maxZ></BoundingBox><LodDistances><d>1</d><d>2</d><d>3</d></LodDistances></S>"
        // a seventh value: the default box
        "<S><BoundingBox minX=\"-1\" minY=\"0\" minZ=\"-2\" maxX=\"1\" maxY=\"4\" maxZ=\"2\" extra=\"9\"/></S>";
    ASSERT_TRUE(Load(Library("<Version>2</Version>", items)));
    slCityScapeStructureLibrary* library = m_structures->GetLibrary(0);
    ASSERT_EQ(library->GetStructureCount(), 3);
    const slCityScapeStructure& tower = *library->GetStructureByIndex(0);
    const slCityScapeStructure& hall = *library->GetStructureByIndex(1);
    const slCityScapeStructure& plain = *library->GetStructureByIndex(2);
    EXPECT_EQ(tower.TotalHealth, 250);
    EXPECT_EQ(tower.CanRaze, 0u);
    // The item says 0, yet the default 1 stands because the library is version 2.
    EXPECT_EQ(tower.BackFaceCulling, 1u);
    EXPECT_FLOAT_EQ(tower.MinorDamageThreshold, 0.8f);
    EXPECT_FLOAT_EQ(tower.MajorDamageThreshold, 0.2f);
    EXPECT_FLOAT_EQ(tower.LodDistances[3], 40.0f);
    EXPECT_FLOAT_EQ(tower.Centre.y, 2.0f);
    // The radius is half the box diagonal: the sides are 2, 4 and 4, so 0.5 * sqrt(36) = 3.
    EXPECT_NEAR(tower.Radius, 0.5f * std::sqrt(4.0f + 16.0f + 16.0f), 1e-5f);
    // Attributes, child elements and a child with its number nested one level deeper must all give
    // the same box.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(tower.BoundingBox[k], hall.BoundingBox[k]) << k;
    EXPECT_EQ(hall.TotalHealth, 1000);
    EXPECT_EQ(hall.CanRaze, 1u);
    EXPECT_FLOAT_EQ(hall.MinorDamageThreshold, 0.667f);
    // The item's own first distance was 1. Seeing 100 shows that a list of the wrong length is
    // dropped whole instead of filling the first three slots.
    EXPECT_FLOAT_EQ(hall.LodDistances[0], 100.0f);
    EXPECT_FLOAT_EQ(hall.LodDistances[3], 4000.0f);
    const float defaults[6] = {-5, 0, -10, 5, 20, 0};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(plain.BoundingBox[k], defaults[k]) << k;
    EXPECT_STREQ(tower.DamageEffectString, "");

    // Only the part after the last separator is kept, and both slash kinds count, even mixed in
    // one path.
    EXPECT_STREQ(library->GetStructureName(0), "Tower");
    EXPECT_STREQ(library->GetStructureName(1), "Hall");
    // A structure without a name gives null, not an empty string, so callers have to check before
    // using it.
    EXPECT_EQ(library->GetStructureName(2), nullptr);
    EXPECT_EQ(library->FindStructureByName("tOWER"), &tower);
    EXPECT_EQ(library->FindStructureByName("HALL"), &hall);
    // Lookup ignores case but compares against the cut name, and the searched text is not cut in
    // turn, so a partial path finds nothing.
    EXPECT_EQ(library->FindStructureByName("x/Tower"), nullptr);
}

TEST_F(SlCityScapeStructures, BackFaceCullingIsReadInVersionThree)
{
    ASSERT_TRUE(Load(Library("<Version>3</Version>", "<S BackFaceCullingOn=\"0\"/><S BackFaceCullingOn=\"2\"/>")));
    EXPECT_EQ(m_structures->GetLibrary(0)->GetStructureByIndex(0)->BackFaceCulling, 0u);
    // Any of the tested non-zero values is stored as 1: the 2 in the item does not survive as 2.
    EXPECT_EQ(m_structures->GetLibrary(0)->GetStructureByIndex(1)->BackFaceCulling, 1u);
}

TEST_F(SlCityScapeStructures, ModelReferencesFillTheDamageSlots)
{
    auto ref = [](uint32_t index) {
        return "<R ModelId=\"" + std::to_string((kStructModelLib << 16) | index) + "\"/>";
    };
    const std::string item = "<S><ModelReferences><L>" + ref(1) + ref(4) + "</L><L>" + ref(2) + ref(5) + ref(3) +
                             "</L><L>" + ref(7) + "</L></ModelReferences></S>";
    ASSERT_TRUE(Load(Library("<Version>1</Version>", item)));
    const slCityScapeStructure& s = *m_structures->GetLibrary(0)->GetStructureByIndex(0);
    // Rows are lods, columns are damage states, and 0 means an empty slot. Two references {1, 4}
    // spread to 1, 1, 1, 4: the first serves every state but the last. Three references fill slots
    // 0 to 2 in order, and a single one fills slot 0 only. The fourth lod has no list and stays
    // empty.
    const uint32_t expected[4][4] = {{1, 1, 1, 4}, {2, 5, 3, 0}, {7, 0, 0, 0}, {0, 0, 0, 0}};
    for (int lod = 0; lod < 4; ++lod)
        for (int damage = 0; damage < 4; ++damage)
            EXPECT_EQ(s.GetModelEntry(lod, damage), expected[lod][damage] != 0 ? Entry(expected[lod][damage]) : nullptr)
                << lod << " " << damage;
    // Marks: the two-reference form marks only its second entry, with level 3.
    EXPECT_EQ(Entry(4)->m_impostor.damageLevel, 3);
    EXPECT_EQ(Entry(1)->m_impostor.damageFlag, 0);
    // Entry 3 is the third reference of its lod, so its level is its position, 2.
    EXPECT_EQ(Entry(3)->m_impostor.damageLevel, 2);

    // No chunk arrived: the slots report their missing bins (the entries of a missing chunk
    // have no name) and stay empty.
    twLogCapture log;
    m_structures->BindAllRenderBins();
    EXPECT_NE(log.Text().find("Structure missing render bin for lod 0, damage 0, name "), std::string::npos)
        << log.Text();
    for (const slCityScapeRenderBin* bin : s.RenderBins)
        EXPECT_EQ(bin, nullptr);
    EXPECT_EQ(s.ShadowRenderBin, nullptr);
}

TEST_F(SlCityScapeStructures, DataTheReaderCannotServeRefusesTheLibrary)
{
    auto refs = [](int count) {
        std::string r;
        for (int i = 0; i < count; ++i)
            r += "<R ModelId=\"" + std::to_string((kStructModelLib << 16) | 1) + "\"/>";
        return r;
    };
    // The first two cases differ in what is unknown: library 9 is not loaded, while library 5 is
    // but has no entry 99 (0x63). The next two go one past the four damage slots and the four
    // lods. The last gives one effect entry for two structures.
    const struct
    {
        std::string items;
        std::string effects;
        const char* report;
    } cases[] = {
        {"<S><Name>a</Name><ModelReferences><L><R ModelId=\"" + std::to_string((9u << 16) | 1) +
             "\"/></L></ModelReferences></S>",
         "", "names model entry 0x00090001"},
        {"<S><Name>a</Name><ModelReferences><L><R ModelId=\"" + std::to_string((kStructModelLib << 16) | 99) +
             "\"/></L></ModelReferences></S>",
         "", "names model entry 0x00050063"},
        {"<S><Name>b</Name><ModelReferences><L>" + refs(5) + "</L></ModelReferences></S>", "",
         "has 5 model references for lod 0"},
        {"<S><Name>c</Name><ModelReferences><L/><L/><L/><L/><L/></ModelReferences></S>", "", "has 5 ModelReferences"},
        {"<S/><S/>", "<EffectStrings><E Damage=\"d\" Death=\"x\"/></EffectStrings>", "has 1 EffectStrings for 2"},
    };
    for (const auto& c : cases)
    {
        twLogCapture log;
        EXPECT_FALSE(Load(Library("<Version>3</Version>", c.items, c.effects))) << c.items;
        EXPECT_NE(log.Text().find(c.report), std::string::npos) << log.Text();
    }
    // Checked after all the cases have run on one manager, so no refused library may leave a
    // partial one behind.
    EXPECT_EQ(m_structures->GetLibraryCount(), 0u);
}

TEST_F(SlCityScapeStructures, IdsFindStructuresAndPlacementsTheirIndex)
{
    // Effect strings pair with structures by position, and may be written as attributes or as
    // children.
    ASSERT_TRUE(Load(Library("<Version>3</Version>", "<S/><S/>",
                             "<EffectStrings><E Damage=\"smoke\" Death=\"boom\"/><E><Damage>s2</Damage>"
                             "<Death/></E></EffectStrings>")));
    // The root tag here is L and version and id are attributes, so this form loads as well as the
    // one Library() builds.
    ASSERT_TRUE(Load("<L name=\"StructureLibrary\" Version=\"3\" ID=\"8\"><StructureList><S/></StructureList></L>"));
    slCityScapeStructure* second = m_structures->GetStructure((7u << 16) | 1);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->DamageEffectString, "s2");
    EXPECT_STREQ(second->DeathEffectString, "");
    EXPECT_STREQ(m_structures->GetStructure(7u << 16)->DeathEffectString, "boom");
    // Index 2 is one past the end of library 7, and no library 9 is loaded; both give null.
    EXPECT_EQ(m_structures->GetStructure((7u << 16) | 2), nullptr);
    EXPECT_EQ(m_structures->GetStructure(9u << 16), nullptr);
    EXPECT_EQ(m_structures->GetStructureId(second), (7u << 16) | 1);
    slCityScapeStructure loose;
    // A structure that belongs to no library gets id 0.
    EXPECT_EQ(m_structures->GetStructureId(&loose), 0u);

    // Placements keep the index in the first library; 255 elsewhere, 0 without a structure.
    slCityScapePlacement p{};
    p.SetStructure(second);
    EXPECT_EQ(p.structureIndex, 1);
    p.SetStructure(m_structures->GetStructure(8u << 16));
    EXPECT_EQ(p.structureIndex, 255);
    // 0 is also the index of the first library's first structure, so the index alone does not tell
    // that a placement has no structure.
    p.SetStructure(nullptr);
    EXPECT_EQ(p.structureIndex, 0);
}
} // namespace

namespace
{
TEST_F(SlCityScapeStructures, ASingleStructureMakesAOneCellCity)
{
    twLogCapture quiet; // no chunk: the entries have no bins
    // The city is local, so it is destroyed before TearDown removes the managers its structures
    // come from.
    slCityScape city;
    const slCityScapePlacementId id = city.CreateSingleStructure("cityscape/none.cityscape.w32.chunk");
    EXPECT_EQ(id, (slCityScapePlacementId{0, 0}));
    ASSERT_NE(city.GetPrecull(), nullptr); // its one cell is culled like a loaded city's
    EXPECT_EQ(city.GetPrecull()->cells.size(), 1u);
    const slCityScapeStructureLibrary* library = m_structures->GetLibrary(0);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->GetId(), slCityScapeStructureLibrary_SingleId);
    const slCityScapePlacement* p = city.GetPlacement(id);
    ASSERT_NE(p, nullptr);
    // These values differ from the defaults for an item read from XML, which are 1000 health,
    // culling on and a last distance of 4000.
    EXPECT_EQ(p->GetStructure()->TotalHealth, 100);
    EXPECT_EQ(p->GetStructure()->BackFaceCulling, 0u);
    EXPECT_FLOAT_EQ(p->GetStructure()->LodDistances[3], 10000.0f);
    EXPECT_EQ(p->GetDamageState(), 0);
    EXPECT_EQ(city.GetGrid().cellsX, 1u);
    EXPECT_EQ(city.GetTallestStructureTop(), 20.0f);
    EXPECT_EQ(p->structureIndex, 0);
}
} // namespace

namespace
{
TEST_F(SlCityScapeStructures, ADescriptionLoadsLibrariesAndPlacements)
{
    {
        // The inner scope closes the file before LoadDescription reads it.
        std::ofstream out(m_files.Path() + "/town.mcsl");
        out << "<L name=\"StructureLibrary\" Version=\"3\" ID=\"2\"><StructureList><S Name=\"hut\"/></StructureList></L>";
    }
    slCityScapePlacementsFile file;
    file.cellSize = maVector3D(10, 10, 10);
    file.boxMax = maVector3D(20, 10, 10);
    file.cellsX = 2;
    file.cellsZ = 1;
    file.cells.resize(2);
    // Cell 0 stays absent, so the placements can only be found if the cell index is kept through
    // writing and reading.
    file.cells[1].present = true;
    file.cells[1].placements.resize(3);
    // Structure 0 of library 2, the id given in town.mcsl.
    for (auto& p : file.cells[1].placements)
        p.structureId = 2u << 16;
    const std::vector<uint8_t> bytes = slCityScapePlacements_Write(file);
    {
        std::ofstream out(m_files.Path() + "/town.csp", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The city element is not the first child, the library tag is in capitals, and Skip names a
    // file that is never written. The single library counted below shows that Skip is passed over.
    const char* text = "<Level><Other name=\"Sky\"/><C name=\"CityScape\"><StructureLibraries>"
                       "<LIBRARY>town.mcsl</LIBRARY><Skip>none.mcsl</Skip></StructureLibraries>"
                       "<Placements>town.csp</Placements></C></Level>";
    utlXmlElement* document = utlXmlElement::CreateFromString(crString(text));
    ASSERT_NE(document, nullptr);
    slCityScape city;
    twLogCapture log;
    // The argument is the Sky element, so the call has to walk on to the sibling named CityScape.
    city.LoadDescription(document->GetFirstChild());
    document->Destroy();
    delete document;
    EXPECT_NE(log.Text().find("Cityscape has 3 entries"), std::string::npos) << log.Text();
    ASSERT_EQ(m_structures->GetLibraryCount(), 1u);
    // Looks up the last of the three placements in cell 1, after the document has been deleted.
    EXPECT_EQ(city.GetPlacement(slCityScapePlacementId{1, 2})->GetStructure(), m_structures->GetStructure(2u << 16));
}
} // namespace
