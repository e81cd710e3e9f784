// The cityscape: placement damage, the grid, the level-of-detail scale, memory, the placements
// file over its versions and malformed input, managed placements, the description and the
// segment and sphere queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Cityscape/SL_CityScape.h"
#include "Cityscape/Renderer/SL_CityScapePlacements.h"
#include "Cityscape/Renderer/SL_CityScapeStructureLibrary.h"
#include "TW_TestSupport.h"
#include "UTL_Serializer.h"
#include "UTL_XmlElement.h"

namespace
{
// A structure library 7 of two structures: 0 a 10 x 20 x 10 box about the origin, health 100;
// 1 indestructible.
class SlCityScapeCity : public ::testing::Test
{
protected:
    // Placement ids are resolved against this library, so it has to be loaded before a test loads
    // a city. The fixture's m_city is a member: it is built before this runs and destroyed only
    // after TearDown has removed the structure manager.
    void SetUp() override
    {
        m_structures = slCityScapeStructureManager::CreateInstance();
        // The block gives no damage thresholds and so runs on the defaults that the damage tests
        // count on. The rock gives no bounding box either. The order in the list sets the index:
        // block 0, rock 1.
        const char* text = "<L name=\"StructureLibrary\" Version=\"3\" ID=\"7\"><StructureList>"
                           "<S Name=\"block\" TotalHealth=\"100\"><BoundingBox minX=\"-5\" minY=\"0\" minZ=\"-5\""
                           " maxX=\"5\" maxY=\"20\" maxZ=\"5\"/></S>"
                           "<S Name=\"rock\" TotalHealth=\"65535\"/></StructureList></L>";
        utlXmlElement* document = utlXmlElement::CreateFromString(crString(text));
        ASSERT_TRUE(m_structures->LoadLibraryFromDocument(document, "city"));
        document->Destroy();
        delete document;
        // A structure id holds the library in its high 16 bits and the index in its low 16, so the
        // block is 0x00070000 and the rock 0x00070001.
        m_block = m_structures->GetStructure(7u << 16);
        m_rock = m_structures->GetStructure((7u << 16) | 1);
    }
    void TearDown() override { slCityScapeStructureManager::DestroyInstance(); }

    // A 4 x 4 grid of 100-unit cells from (0, 0, 0); a placement per given position, block structure.
    static slCityScapePlacementsFile Grid(const std::vector<maVector3D>& positions, uint32_t structureId = 7u << 16)
    {
        slCityScapePlacementsFile file;
        file.cellSize = maVector3D(100, 50, 100);
        file.boxMin = maVector3D(0, 0, 0);
        file.boxMax = maVector3D(400, 50, 400);
        file.cellsX = 4;
        file.cellsZ = 4;
        file.cells.resize(16);
        for (const maVector3D& p : positions)
        {
            // Cells are stored row by row along x: (150, 0, 50) falls in cell 0 * 4 + 1 = 1 and
            // (350, 0, 350) in cell 3 * 4 + 3 = 15. Positions must stay from 0 to below 400 on
            // both axes, since nothing here checks the index.
            const uint32_t index = uint32_t(p.z / 100) * 4 + uint32_t(p.x / 100);
            slCityScapePlacementsFileCell& cell = file.cells[index];
            if (!cell.present)
            {
                // The first placement starts the box, so that the minimum and maximum below do not
                // take in whatever box the cell began with.
                cell.boxMin = maVector3D(p.x - 10, 0, p.z - 10);
                cell.boxMax = maVector3D(p.x + 10, 20, p.z + 10);
            }
            cell.present = true;
            // Each further placement widens the cell's box: (50, 0, 50) and (60, 0, 60) together
            // give 40..70 on x and z. The margin of 10 leaves room around the block's half width
            // of 5.
            cell.boxMin = maVector3D(std::min(cell.boxMin.x, p.x - 10), 0, std::min(cell.boxMin.z, p.z - 10));
            cell.boxMax = maVector3D(std::max(cell.boxMax.x, p.x + 10), 20, std::max(cell.boxMax.z, p.z + 10));
            slCityScapePlacementsFileEntry entry;
            entry.position = p;
            entry.structureId = structureId;
            cell.placements.push_back(entry);
        }
        return file;
    }
    // Goes through the writer and the reader, so each test that calls it also exercises the file
    // format. The bytes are gone on return, so the later checks rely on the city having kept its
    // own copy.
    bool Load(const slCityScapePlacementsFile& file)
    {
        const std::vector<uint8_t> bytes = slCityScapePlacements_Write(file);
        return m_city.LoadPlacementsFromMemory(bytes.data(), bytes.size());
    }

    slCityScapeStructureManager* m_structures = nullptr;
    // Borrowed from the structure manager, like m_rock; the tests do not free them, and neither
    // may be used after TearDown.
    slCityScapeStructure* m_block = nullptr;
    slCityScapeStructure* m_rock = nullptr;
    slCityScape m_city;
};

// Makes a placement that belongs to no city. Clearing comes first because it would wipe the
// structure pointer too; it also leaves own total, damage and condition at 0, so a condition of 30
// seen later was written by the call under test.
slCityScapePlacement PlacementOf(const slCityScapeStructure* structure)
{
    slCityScapePlacement p;
    std::memset(&p, 0, sizeof(p));
    // These four codes stand for no turn and a scale of about 1, the same values the reader gives
    // an old record with angle 0.
    p.sine = 127;
    p.cosine = 255;
    p.scaleX = 127;
    p.scaleZ = 127;
    p.SetStructure(structure);
    return p;
}

TEST_F(SlCityScapeCity, DamageStatesFollowTheThresholds)
{
    // Block: health 100, thresholds 0.667 and 0.333.
    const struct
    {
        // 0 falls back on the structure's health, and 65535 makes the placement indestructible
        // even though its structure is not.
        uint16_t ownTotal;
        uint16_t damage;
        // Wider than the 16-bit damage on purpose: 90 + 65535 is 65625, which would wrap to 89 in
        // 16 bits, where the expected result is a stop at the total of 100.
        uint32_t amount;
        uint16_t damageAfter;
        // The state follows the fraction of health left, measured against the placement's own
        // total if it has one. 90 damage out of 300 leaves 0.7 and state 0; measured against the
        // structure's 100 it would leave 0.1 and state 2.
        uint8_t state, condition;
    } cases[] = {
        {0, 0, 0, 0, 0, 30},            // the structure's 100
        {0, 0, 33, 33, 0, 30},          // remaining 0.67 > 0.667
        {0, 0, 34, 34, 1, 25},          // 0.66
        {0, 0, 66, 66, 1, 25},          // 0.34
        {0, 0, 67, 67, 2, 10},          // 0.33
        {0, 0, 99, 99, 2, 10},          // total - 1
        {0, 0, 100, 100, 3, 10},        // total
        {0, 90, 65535, 100, 3, 10},     // never past the total, also past 65535
        {300, 0, 90, 90, 0, 30},        // its own total
        {65535, 50, 400, 0, 0, 0},      // indestructible: no damage, state 0, condition untouched
    };
    for (const auto& c : cases)
    {
        slCityScapePlacement p = PlacementOf(m_block);
        p.SetTotalHealth(c.ownTotal);
        p.SetDamageTaken(c.damage);
        p.ApplyDamage(c.amount);
        EXPECT_EQ(p.GetDamageTaken(), c.damageAfter) << c.ownTotal << " " << c.amount;
        EXPECT_EQ(p.GetDamageState(), c.state) << c.ownTotal << " " << c.amount;
        EXPECT_EQ(p.condition, c.condition) << c.ownTotal << " " << c.amount;
    }
    // A remaining fraction equal to the minor threshold is damaged, not intact.
    slCityScapeStructure quarter = *m_block;
    // 1 damage out of 4 leaves exactly 0.75, a value floats hold without rounding, so this really
    // tests equality. The threshold is changed on a copy to leave the library's block alone, and
    // the copy has to outlive the placement that points to it.
    quarter.MinorDamageThreshold = 0.75f;
    slCityScapePlacement p = PlacementOf(&quarter);
    p.SetTotalHealth(4);
    p.ApplyDamage(1);
    EXPECT_EQ(p.GetDamageState(), 1);
}

TEST_F(SlCityScapeCity, SetDamageStateGivesEachStateItsDamage)
{
    const struct
    {
        // Signed so that -1 can be passed; both -1 and 7 lie outside the four states and act as
        // state 0.
        int32_t state;
        // Each damage must lead back to its own state: 50 leaves 0.5, between the two thresholds,
        // 99 is the most a block of 100 can take and still stand, and 100 destroys it.
        uint16_t damage;
        uint8_t stateAfter;
    } cases[] = {{0, 0, 0}, {1, 50, 1}, {2, 99, 2}, {3, 100, 3}, {7, 0, 0}, {-1, 0, 0}};
    for (const auto& c : cases)
    {
        slCityScapePlacement p = PlacementOf(m_block);
        p.SetDamageState(c.state);
        EXPECT_EQ(p.GetDamageTaken(), c.damage) << c.state;
        EXPECT_EQ(p.GetDamageState(), c.stateAfter) << c.state;
    }
    // An indestructible structure ignores even a direct request for the destroyed state.
    slCityScapePlacement rock = PlacementOf(m_rock);
    rock.SetDamageState(3);
    EXPECT_EQ(rock.GetDamageState(), 0);
    EXPECT_EQ(rock.GetDamageTaken(), 0);
}

TEST_F(SlCityScapeCity, DamagePlacementReportsTheDestroyingHitOnce)
{
    ASSERT_TRUE(Load(Grid({{50, 0, 50}, {150, 0, 50}})));
    // An id is a cell index and an entry within that cell. x 50 lies in cell 0 and x 150 in cell
    // 1, and each is the first entry there.
    const slCityScapePlacementId a{0, 0}, b{1, 0};
    // The first 60 leave 40 of 100, so the block still stands. The second would make 120, is held
    // at 100 and destroys it.
    EXPECT_FALSE(m_city.DamagePlacement(a, 60, false));
    EXPECT_TRUE(m_city.DamagePlacement(a, 60, false));
    EXPECT_EQ(m_city.GetPlacement(a)->GetDamageState(), 3);
    // Already destroyed: true, unchanged.
    EXPECT_TRUE(m_city.DamagePlacement(a, 5, false));
    EXPECT_EQ(m_city.GetPlacement(a)->GetDamageTaken(), 100);
    // The no-report flag never reports.
    EXPECT_FALSE(m_city.DamagePlacement(b, 100, true));
    EXPECT_EQ(m_city.GetPlacement(b)->GetDamageState(), 3);
    EXPECT_FALSE(m_city.DamagePlacement(b, 100, true));
    // Out-of-range ids: false and null, reported.
    twLogCapture log;
    // Three kinds of bad id follow: a cell beyond the 16, an entry beyond the single one in cell
    // 1, and a default id. The log capture has to exist before these calls to see their messages.
    EXPECT_FALSE(m_city.DamagePlacement({99, 0}, 10, false));
    EXPECT_EQ(m_city.GetPlacement(slCityScapePlacementId{1, 1}), nullptr);
    EXPECT_EQ(m_city.GetPlacement(slCityScapePlacementId{}), nullptr);
    EXPECT_NE(log.Text().find("outside the cityscape"), std::string::npos);
}

TEST_F(SlCityScapeCity, SavedDamageComesBackWithItsStates)
{
    ASSERT_TRUE(Load(Grid({{50, 0, 50}, {60, 0, 60}, {350, 0, 350}})));
    m_city.DamagePlacement({0, 0}, 40, false);
    m_city.DamagePlacement({0, 1}, 100, false);
    uint8_t buffer[64];
    utlSerialSaver saver(buffer, sizeof(buffer));
    m_city.SerialiseDamage(saver);
    // Three placements take 6 bytes, which works out at two for each, the width of a damage value.
    EXPECT_EQ(saver.GetUsed(), 6u);
    // Cleared in between, so that damage left over from before the save cannot make the checks
    // after the load pass.
    m_city.ResetAllDamage();
    EXPECT_EQ(m_city.GetPlacement(slCityScapePlacementId{0, 1})->GetDamageState(), 0);
    // The loader gets only the bytes that were written, not the whole 64-byte buffer.
    utlSerialLoader loader(buffer, saver.GetUsed());
    m_city.SerialiseDamage(loader);
    EXPECT_EQ(m_city.GetPlacement(slCityScapePlacementId{0, 0})->GetDamageTaken(), 40);
    EXPECT_EQ(m_city.GetPlacement(slCityScapePlacementId{0, 0})->GetDamageState(), 1);
    EXPECT_EQ(m_city.GetPlacement(slCityScapePlacementId{0, 1})->GetDamageState(), 3);
    // The undamaged placement in the last cell must stay at state 0; values read back out of step
    // would show up here.
    EXPECT_EQ(m_city.GetPlacement(slCityScapePlacementId{15, 0})->GetDamageState(), 0);
    m_city.SetAllDamageStates(2);
    EXPECT_EQ(m_city.GetPlacement(slCityScapePlacementId{15, 0})->GetDamageTaken(), 99);
}

TEST(SlCityScapePlacementFrame, MatrixAndInverseAgreeWithTransformPoint)
{
    slCityScapePlacement p;
    std::memset(&p, 0, sizeof(p));
    p.position = maVector3D(10, 2, -7);
    // Sine and cosine are separate bytes, so a pair need not describe a real rotation. The matrix
    // has to agree with TransformPoint for such pairs as well; only the inverse is checked under a
    // condition.
    const uint8_t codes[][4] = {{127, 255, 127, 127}, {200, 40, 0, 255}, {3, 128, 255, 0}, {255, 0, 90, 180}};
    const maVector3D points[] = {maVector3D(0, 0, 0), maVector3D(1, 2, 3), maVector3D(-40, 7, 12.5f)};
    for (const auto& code : codes)
    {
        p.sine = code[0];
        p.cosine = code[1];
        p.scaleX = code[2];
        p.scaleZ = code[3];
        maMatrix4x4 m;
        p.GetMatrix(&m);
        for (const maVector3D& local : points)
        {
            maVector3D world;
            p.TransformPoint(&world, local);
            // Points are row vectors here: each column of the matrix yields one world coordinate,
            // and the translation sits in row 3.
            const float mx = local.x * m.m[0][0] + local.y * m.m[1][0] + local.z * m.m[2][0] + m.m[3][0];
            const float my = local.x * m.m[0][1] + local.y * m.m[1][1] + local.z * m.m[2][1] + m.m[3][1];
            const float mz = local.x * m.m[0][2] + local.y * m.m[1][2] + local.z * m.m[2][2] + m.m[3][2];
            EXPECT_NEAR(mx, world.x, 1e-4f);
            EXPECT_NEAR(my, world.y, 1e-4f);
            EXPECT_NEAR(mz, world.z, 1e-4f);
            // The inverse holds where the codes make a true turn (sine² + cosine² = 1).
            const float s = slCityScapePlacement::DecodeUnit(p.sine), c = slCityScapePlacement::DecodeUnit(p.cosine);
            if (std::fabs(s * s + c * c - 1.0f) < 1e-3f)
            {
                maVector3D back;
                p.WorldToLocal(&back, world);
                // The tolerance is 0.005, wider than in the forward check, because the rounding of
                // the codes is multiplied by local coordinates as large as 40.
                EXPECT_NEAR(back.x, local.x, 1e-4f * 50);
                EXPECT_NEAR(back.z, local.z, 1e-4f * 50);
            }
        }
    }
}

TEST(SlCityScapeGridCells, PointsClampToTheGrid)
{
    slCityScapeGrid grid;
    // The cells start at the first argument, (5, 0, 5), and are 300 / 3 = 100 by 200 / 2 = 100
    // units. Cell borders on x therefore lie at 105 and 205: 104.9 is still in column 0, while
    // 105.1 on z is already in row 1.
    grid.Setup(maVector3D(5, 0, 5), maVector3D(0, 0, 0), maVector3D(300, 10, 200), 3, 2);
    const struct
    {
        maVector3D p;
        int32_t x, z;
    } cases[] = {
        {maVector3D(5, 0, 5), 0, 0},       {maVector3D(104.9f, 0, 105.1f), 0, 1},
        {maVector3D(-500, 0, 50), 0, 0},   {maVector3D(50, 0, -1e9f), 0, 0},
        {maVector3D(1e9f, 0, 1e9f), 2, 1}, {maVector3D(250, 0, 150), 2, 1},
        {maVector3D(std::numeric_limits<float>::quiet_NaN(), 0, 50), 0, 0},
    };
    for (const auto& c : cases)
    {
        // Started at -1, which is never a valid result, so a coordinate left unwritten fails the
        // test.
        int32_t x = -1, z = -1;
        grid.GetCellCoords(c.p, &x, &z);
        EXPECT_EQ(x, c.x) << c.p.x << " " << c.p.z;
        EXPECT_EQ(z, c.z) << c.p.x << " " << c.p.z;
    }
    // Row 1 of a grid three cells wide, column 2: 1 * 3 + 2 = 5.
    EXPECT_EQ(grid.GetCellIndex(maVector3D(250, 0, 150)), 5u);
}

TEST(SlCityScapeLod, TheScaleCurveHasAFloorAndACeiling)
{
    slCityScape city;
    // Inputs below this one, zero and negative ones included, must give exactly the result it
    // gives.
    const float at = city.ComputeLodScale(0.4363323f);
    for (float f : {0.0f, 0.1f, 0.4f, -3.0f})
        EXPECT_EQ(city.ComputeLodScale(f), at) << f;
    // The curve is a quadratic in the input, and 1.0966227 is the square of 1.0471976. The result
    // is about 0.9697.
    EXPECT_NEAR(city.ComputeLodScale(1.0471976f), 1.0471976f * 1.008633f - 0.027192915f - 0.054137275f * 1.0966227f,
                1e-6f);
    // A city whose scale has not been set starts with the scale for this input.
    EXPECT_EQ(city.GetLodScale(), city.ComputeLodScale(1.0471976f));
    // At 30 the squared term wins and the bare formula gives about -18.5, so the result is held at
    // 0.01 and never turns zero or negative.
    for (float f : {30.0f, 1000.0f})
        EXPECT_EQ(city.ComputeLodScale(f), 0.01f) << f;
    // An empty city reports very low start values, which the first real height replaces.
    EXPECT_EQ(city.GetTallestStructureTop(), -1000.0f);
    EXPECT_EQ(city.GetHighestCellTop(), -FLT_MAX);
}

TEST_F(SlCityScapeCity, MemoryCountsCellsPlacementsAndBitmap)
{
    ASSERT_TRUE(Load(Grid({{50, 0, 50}, {60, 0, 60}, {350, 0, 350}})));
    // The sum is 104 + 768 + 108 + 3 = 983. All 16 cells count, although only two of them hold
    // placements.
    EXPECT_EQ(m_city.GetMemoryUsage(), 104u + 16 * 48 + 3 * 36 + (16 / 8 + 1));
    // The bitmap has one bit per cell, lowest bit first: cell 0 is bit 0 of byte 0 and cell 15 is
    // bit 7 of byte 1.
    EXPECT_EQ(m_city.GetOccupancy()[0], 0x01);
    EXPECT_EQ(m_city.GetOccupancy()[1], 0x80);
    EXPECT_EQ(m_city.GetTallestStructureTop(), 20.0f);
    EXPECT_EQ(m_city.GetHighestCellTop(), 20.0f);
}

// --- the placements file -----------------------------------------------------------------------

TEST_F(SlCityScapeCity, EveryVersionReadsItsRecords)
{
    slCityScapePlacementsFileEntry v4;
    v4.position = maVector3D(1, 2, 3);
    v4.sine = 128;
    v4.cosine = 7;
    v4.scaleX = 9;
    v4.scaleZ = 250;
    v4.condition = 12.9f;
    v4.damage = 40;
    v4.structureId = 7u << 16;
    const struct
    {
        uint32_t version;
        bool big;
        // The file holds the condition as a float and the placement as a byte: 12.9 is cut to 12,
        // while -1 and NaN fall back to 30, as do the versions that store none.
        float condition;
        uint8_t sine, cosine, scaleX, scaleZ, conditionAfter;
    } cases[] = {
        {4, false, 12.9f, 128, 7, 9, 250, 12},
        {5, false, 30.5f, 128, 7, 9, 250, 30},  // read as 4
        {4, true, -1.0f, 128, 7, 9, 250, 30},
        {4, false, std::numeric_limits<float>::quiet_NaN(), 128, 7, 9, 250, 30},
        {3, false, 30.0f, 129, 5, 9, 250, 30}, // turn fractions become sine and cosine codes (low 8 bits)
        {3, true, 0.0f, 129, 5, 9, 250, 0},
        {2, false, 25.0f, 127, 255, 127, 127, 25}, // angle 0, scales 1
        {1, false, 5.0f, 127, 255, 127, 127, 30},  // no condition stored
        {0, true, 5.0f, 127, 255, 127, 127, 30},
    };
    // Angles and scales no byte holds (infinite, NaN) load as code 0.
    {
        slCityScapePlacementsFile file = Grid({{50, 0, 50}});
        // Version 2 takes its turn and scales from floats and not from byte codes, so it can carry
        // these values to the reader.
        file.version = 2;
        file.cells[0].placements[0].angle = std::numeric_limits<float>::infinity();
        file.cells[0].placements[0].scaleXFactor = std::numeric_limits<float>::quiet_NaN();
        file.cells[0].placements[0].scaleZFactor = -std::numeric_limits<float>::infinity();
        ASSERT_TRUE(Load(file));
        const slCityScapePlacement* p = m_city.GetPlacement(slCityScapePlacementId{0, 0});
        EXPECT_EQ(p->sine, 0);
        EXPECT_EQ(p->cosine, 0);
        EXPECT_EQ(p->scaleX, 0);
        EXPECT_EQ(p->scaleZ, 0);
    }
    for (const auto& c : cases)
    {
        slCityScapePlacementsFile file = Grid({});
        file.version = c.version;
        file.bigEndian = c.big;
        // Only cell 5 is present, so five absent cells come before it and the lookups by cell 5
        // below fail if absent cells are dropped.
        file.cells[5].present = true;
        file.cells[5].boxMin = maVector3D(0, 0, 0);
        file.cells[5].boxMax = maVector3D(5, 5, 5);
        slCityScapePlacementsFileEntry entry = v4;
        entry.condition = c.condition;
        // The second has no structure, so its condition is not replaced by its damage state's.
        slCityScapePlacementsFileEntry loose = entry;
        // Library 0x63 is not loaded, so this entry ends up with a null structure.
        loose.structureId = 0x00630000;
        file.cells[5].placements = {entry, loose};
        const std::vector<uint8_t> bytes = slCityScapePlacements_Write(file);
        // Version 2 is 4 bytes longer than version 1 because it adds the condition, one float.
        const size_t record = c.version >= 3 ? 26 : c.version == 2 ? 36 : 32;
        // 65 bytes of header, one byte for each of the 15 absent cells, and 29 for the present
        // one: a flag, a box of six floats and a 32-bit count. Version 4 comes to 65 + 15 + 29 +
        // 52 = 161.
        EXPECT_EQ(bytes.size(), 65 + 15 + 29 + 2 * record) << c.version;
        slCityScape city;
        twLogCapture quiet;
        ASSERT_TRUE(city.LoadPlacementsFromMemory(bytes.data(), bytes.size())) << c.version;
        // Entry 1 is the one without a structure, so it shows the stored condition as the reader
        // converted it.
        const slCityScapePlacement* p = city.GetPlacement(slCityScapePlacementId{5, 1});
        const slCityScapePlacement* built = city.GetPlacement(slCityScapePlacementId{5, 0});
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->position.z, 3.0f);
        EXPECT_EQ(p->sine, c.sine) << c.version;
        EXPECT_EQ(p->cosine, c.cosine) << c.version;
        EXPECT_EQ(p->scaleX, c.scaleX) << c.version;
        EXPECT_EQ(p->scaleZ, c.scaleZ) << c.version;
        EXPECT_EQ(p->condition, c.conditionAfter) << c.version << " " << c.condition;
        EXPECT_EQ(p->GetStructure(), nullptr);
        EXPECT_EQ(p->GetDamageTaken(), 40) << c.version;
        // 40 damage out of 100 leaves 0.6, which is state 1, and that state's condition of 25
        // replaces the stored one.
        EXPECT_EQ(built->GetDamageState(), 1) << c.version;
        EXPECT_EQ(built->condition, 25) << c.version;
        EXPECT_EQ(built->GetStructure(), m_block);
        EXPECT_EQ(built->structureIndex, 0);
        EXPECT_EQ(p->fade, 255);
        EXPECT_EQ(city.GetGrid().cells.size(), 16u);
        EXPECT_TRUE(city.GetGrid().cells[4].placements.empty()); // absent cells keep their index
    }
}

TEST_F(SlCityScapeCity, AnUnknownStructureIsLoggedAndTheEntryKept)
{
    twLogCapture log;
    ASSERT_TRUE(Load(Grid({{50, 0, 50}}, 0x00630001)));
    // 6488065 is 0x00630001 in decimal: library 99, index 1.
    EXPECT_NE(log.Text().find("slCityScapeStructureManager::GetStructure(6488065) returned NULL."), std::string::npos)
        << log.Text();
    ASSERT_NE(m_city.GetPlacement(slCityScapePlacementId{0, 0}), nullptr);
    EXPECT_EQ(m_city.GetPlacement(slCityScapePlacementId{0, 0})->GetStructure(), nullptr);
    EXPECT_EQ(m_city.GetTallestStructureTop(), -1000.0f);
}

TEST_F(SlCityScapeCity, MalformedFilesLeaveTheCityUnchanged)
{
    // The city starts with one placement and the damaged files are built from one with two, so a
    // load that stopped halfway would show in the count.
    ASSERT_TRUE(Load(Grid({{50, 0, 50}})));
    const std::vector<uint8_t> good = slCityScapePlacements_Write(Grid({{50, 0, 50}, {150, 0, 150}}));
    std::vector<std::vector<uint8_t>> bad;
    // The cuts leave nothing, parts of the header, all but the last byte of the 65-byte header,
    // the header with just the first cell's flag, and a file lacking only the last cell's flag.
    for (size_t cut : {size_t(0), size_t(1), size_t(5), size_t(64), size_t(66), good.size() - 1})
        bad.emplace_back(good.begin(), good.begin() + std::ptrdiff_t(cut));
    slCityScapePlacementsFile wrongCount = Grid({{50, 0, 50}});
    wrongCount.cellsX = 5; // 16 cells for 5 x 4
    bad.push_back(slCityScapePlacements_Write(wrongCount));
    slCityScapePlacementsFile huge = Grid({});
    huge.cellsX = 0x10000;
    huge.cellsZ = 0x10000; // the product wraps 32 bits to 0
    // With no cells written, the list agrees with the wrapped product of 0, so a check made in 32
    // bits would accept the file.
    huge.cells.clear();
    bad.push_back(slCityScapePlacements_Write(huge));
    std::vector<uint8_t> manyPlacements = good;
    // Far more records than the file has bytes for; the count has to be checked against the
    // remaining size before it is used.
    const uint32_t lots = 0x7FFFFFFF;
    std::memcpy(&manyPlacements[65 + 1 + 24], &lots, 4); // the first cell's placement count
    bad.push_back(manyPlacements);
    for (const std::vector<uint8_t>& bytes : bad)
    {
        twLogCapture log;
        EXPECT_FALSE(m_city.LoadPlacementsFromMemory(bytes.data(), bytes.size())) << bytes.size();
        ASSERT_EQ(m_city.GetPlacementCount(), 1u) << bytes.size();
        EXPECT_EQ(m_city.GetGrid().cellsX, 4u);
    }
}

TEST_F(SlCityScapeCity, ManagedPlacementsMapIds)
{
    ASSERT_TRUE(Load(Grid({{50, 0, 50}, {150, 0, 50}})));
    // The third entry gives its values as child elements and leaves out cellIndex, which then
    // counts as 0. The fourth has an id that is no number and is read as 0. The element not named
    // Entry is ignored.
    const char* text = "<Root><T name=\"ManagedPlacements\"><Entry id=\"40\" cellIndex=\"1\" entryIndex=\"0\"/>"
                       "<Other id=\"41\"/><Entry><id>42</id><entryIndex>0</entryIndex></Entry>"
                       "<Entry id=\"x\" cellIndex=\"1\"/></T></Root>";
    utlXmlElement* document = utlXmlElement::CreateFromString(crString(text));
    ASSERT_NE(document, nullptr);
    // The table's definition is a child of the document's root here: look from the root.
    m_city.LoadManagedPlacementsFromDocument(document->GetFirstChild());
    document->Destroy();
    delete document;
    EXPECT_EQ(m_city.FindManagedPlacement(40), (slCityScapePlacementId{1, 0}));
    EXPECT_EQ(m_city.FindManagedPlacement(42), (slCityScapePlacementId{0, 0}));
    EXPECT_EQ(m_city.FindManagedPlacement(0), (slCityScapePlacementId{1, 0}));
    EXPECT_FALSE(m_city.FindManagedPlacement(41).IsValid());
    // Ids 40 and 0 both lead to cell 1, entry 0; the reverse lookup is expected to give the one
    // that stands first in the table.
    EXPECT_EQ(m_city.FindManagedPlacementId(1, 0), 40);
    EXPECT_EQ(m_city.FindManagedPlacementId(3, 0), -1);
    EXPECT_EQ(m_city.GetPlacement(42), m_city.GetPlacement(slCityScapePlacementId{0, 0}));
    twLogCapture log;
    EXPECT_EQ(m_city.GetPlacement(41), nullptr);
    EXPECT_NE(log.Text().find("no managed placement 41"), std::string::npos);
}

// --- collision -----------------------------------------------------------------------------------

struct SlCityHits
{
    std::vector<slCityScapePlacementId> ids;
    std::vector<slCityScapeHitRecord> hits;
    // -1 is no kind the tests expect, so a callback that never ran can be told from one that did.
    int32_t kind = -1;
    int32_t calls = 0;
};

// Copies the ids and hits into the caller's SlCityHits so that they can be checked after the
// query. It also runs for a query without hits, where the kind is still read. The 100 added to the
// result tells a passed-on return value from a plain 0.
int32_t SlCityCollect(slCityScape*, void* user, uint32_t, uint32_t count, slCityScapePlacement* const*,
                      const slCityScapePlacementId* ids, const int32_t* kind, const slCityScapeHitRecord* hits)
{
    auto* out = static_cast<SlCityHits*>(user);
    ++out->calls;
    out->kind = *kind;
    out->ids.assign(ids, ids + count);
    out->hits.assign(hits, hits + count);
    return int32_t(count) + 100;
}

TEST_F(SlCityScapeCity, SegmentsHitStandingBuildings)
{
    // Blocks span x 45..55 and 145..155 at z 50, 0..20 high (the scale codes make 0.9996 of the width).
    ASSERT_TRUE(Load(Grid({{50, 0, 50}, {150, 0, 50}})));
    const struct
    {
        maVector3D start, end;
        uint32_t count;
        // The fraction of the segment at the hit. The block is slightly narrower than 10, so its
        // face lies at about 45.002: 45.002 / 90 gives 0.50002 and 45.002 / 200 gives 0.22501.
        float parameter;
        maVector3D normal;
    } cases[] = {
        {maVector3D(50, 40, 50), maVector3D(50, 20, 50), 1, 1.0f, maVector3D(0, 1, 0)}, // ends on the roof
        {maVector3D(0, 10, 50), maVector3D(90, 10, 50), 1, 0.50002f, maVector3D(-1, 0, 0)},
        {maVector3D(50, 40, 50), maVector3D(50, 0, 50), 1, 0.5f, maVector3D(0, 1, 0)},
        {maVector3D(0, 10, 50), maVector3D(200, 10, 50), 2, 0.22501f, maVector3D(-1, 0, 0)},
        {maVector3D(0, 30, 50), maVector3D(200, 30, 50), 0, 0, maVector3D()},           // above
        {maVector3D(50, 10, 50), maVector3D(50, 10, 50), 0, 0, maVector3D()},           // zero length
        {maVector3D(300, 10, 300), maVector3D(390, 10, 390), 0, 0, maVector3D()},       // empty part
    };
    for (const auto& c : cases)
    {
        SlCityHits hits;
        m_city.CollideSegment(c.start, c.end, true, SlCityCollect, &hits, sizeof(hits));
        EXPECT_EQ(hits.calls, 1);
        EXPECT_EQ(hits.kind, slCityScapeCollide_Segment);
        // This has to stop the test on a mismatch, because the checks below read the first hit.
        ASSERT_EQ(hits.ids.size(), c.count) << c.end.x;
        if (c.count == 0)
            continue;
        EXPECT_NEAR(hits.hits[0].parameter, c.parameter, 1e-4f) << c.end.x;
        EXPECT_NEAR(hits.hits[0].normal.x, c.normal.x, 1e-5f);
        EXPECT_NEAR(hits.hits[0].normal.y, c.normal.y, 1e-5f);
    }
    // Destroyed buildings are passed by; IntersectSegment keeps the nearest.
    m_city.DamagePlacement({0, 0}, 100, false);
    SlCityHits hits;
    m_city.CollideSegment(maVector3D(0, 10, 50), maVector3D(200, 10, 50), false, SlCityCollect, &hits, 0);
    ASSERT_EQ(hits.ids.size(), 1u);
    EXPECT_EQ(hits.ids[0], (slCityScapePlacementId{1, 0}));
    // Goes in as the limit, here the whole segment, and comes back as the fraction at the nearest
    // hit. The block in cell 0 is destroyed, so that is the second one's face: 145 / 200 = 0.725.
    float fraction = 1.0f;
    slCityScapeHit hit;
    ASSERT_TRUE(m_city.IntersectSegment(maVector3D(0, 10, 50), maVector3D(200, 10, 50), fraction, &hit));
    EXPECT_NEAR(fraction, 0.725f, 1e-5f);
    EXPECT_EQ(hit.placement, m_city.GetPlacement(slCityScapePlacementId{1, 0}));
    // The tolerance leaves room for the face lying about 0.002 inside x 145.
    EXPECT_NEAR(hit.point.x, 145.0f, 5e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-2f);
}

TEST_F(SlCityScapeCity, SpheresReportDistancesAndEveryBuilding)
{
    // Both blocks lie in cell 0, as entries 0 and 1, and span x 45..55 and 65..75.
    ASSERT_TRUE(Load(Grid({{50, 0, 50}, {70, 0, 50}})));
    m_city.DamagePlacement({0, 1}, 100, false); // destroyed: still reported
    const struct
    {
        maVector3D centre;
        // From x 30 the nearest face is 15 away, so radius 16 reaches it and radius 14 does not.
        // From x 60 both faces are 5 away, within a radius of 6.
        float radius;
        uint32_t count;
        float distance;
    } cases[] = {
        {maVector3D(50, 10, 50), 1.0f, 1, 0.0f},     // inside the first box
        {maVector3D(60, 10, 50), 6.0f, 2, 0.0f},     // between both
        {maVector3D(30, 10, 50), 16.0f, 1, 2.75f},   // reaches the face 15 away: 15 less the sphere's 12.25
        {maVector3D(30, 10, 50), 14.0f, 0, 0.0f},
        {maVector3D(300, 10, 300), 50.0f, 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        SlCityHits hits;
        // The query hands back what the callback returned, so a miss gives 100 here.
        EXPECT_EQ(m_city.CollideSphere(c.centre, c.radius, SlCityCollect, &hits, sizeof(hits)), int32_t(c.count) + 100);
        EXPECT_EQ(hits.kind, slCityScapeCollide_Sphere);
        ASSERT_EQ(hits.ids.size(), c.count) << c.centre.x << " " << c.radius;
        if (c.count != 0)
        {
            EXPECT_NEAR(hits.hits[0].distance, c.distance, 1e-2f);
        }
    }
    // Without a callback the result is 0, although this sphere lies inside a block.
    EXPECT_EQ(m_city.CollideSphere(maVector3D(50, 10, 50), 1.0f, nullptr, nullptr, 0), 0);

    // One result at most: the message, and the one hit handed over.
    m_city.SetMaxCollisionResults(1);
    twLogCapture log;
    SlCityHits hits;
    // The same sphere found both blocks above, so the limit of one is what cuts the list short.
    m_city.CollideSphere(maVector3D(60, 10, 50), 6.0f, SlCityCollect, &hits, sizeof(hits));
    EXPECT_EQ(hits.calls, 1);
    EXPECT_EQ(hits.ids.size(), 1u);
    EXPECT_NE(log.Text().find("s_collisionResults_Max for slCityScape::Collide() has been reached. Returning."),
              std::string::npos);
}

TEST_F(SlCityScapeCity, StructureLessPlacementsAreSkippedByQueries)
{
    twLogCapture quiet;
    // Library 9 is not loaded, but the cell and its box are there, so the queries do reach the
    // placement and must pass over its null structure.
    ASSERT_TRUE(Load(Grid({{50, 0, 50}}, 0x00090000)));
    SlCityHits hits;
    m_city.CollideSphere(maVector3D(50, 10, 50), 30.0f, SlCityCollect, &hits, 0);
    EXPECT_TRUE(hits.ids.empty());
    // The same record can be used again because the collector replaces its lists on each call.
    m_city.CollideSegment(maVector3D(0, 10, 50), maVector3D(100, 10, 50), false, SlCityCollect, &hits, 0);
    EXPECT_TRUE(hits.ids.empty());
    std::vector<std::pair<int32_t, int32_t>> found;
    m_city.FindPlacementsInSphere(maVector3D(50, 0, 50), 10.0f, found);
    EXPECT_TRUE(found.empty());
}
} // namespace
