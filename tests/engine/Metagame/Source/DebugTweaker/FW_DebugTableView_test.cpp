#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Database/FW_Database.h"
#include "Database/FW_Table.h"
#include "DebugTweaker/FW_DebugTableView.h"
#include "DebugTweaker/FW_RemoteDebugSession.h"
#include "FW_TestTool.h"
#include "FileIO/FI_TestSupport.h"
#include "Network/NET_Startup.h"
#include "TW_TestSupport.h"

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes Frame(uint32_t id, uint8_t type, const Bytes& payload)
{
    return fwDebugMessage::Build(id, type, uint32_t(payload.size()), payload.data()).GetBytes();
}

Bytes FloatBytes(uint8_t index, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return {index, uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
}

fwDataDefinition PlaneFields()
{
    fwDataDefinition definition;
    definition.AddField(crString("Name"), fwFieldType(fwFieldType_String), 16, true, true, crString());
    definition.AddField(crString("Speed"), fwFieldType(fwFieldType_Integer), 4, false, false, crString());
    definition.AddField(crString("Ratio"), fwFieldType(fwFieldType_Float), 4, false, false, crString());
    definition.AddField(crString("Pos"), fwFieldType(fwFieldType_Vector3), 12, false, false, crString());
    definition.AddField(crString("Raw"), fwFieldType(fwFieldType_Variant), 2, false, false, crString("BB"));
    definition.AddField(crString("Kind"), fwFieldType(fwFieldType_Enumeration), 4, false, false, crString("Kinds"));
    return definition;
}

// The database set with a "Kinds" table and a "Planes" table of two records, the second
// removed; a session with a view of "Planes", and tools on loop-back.
class FwDebugTableView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        net_Startup(false);
        fwDatabaseSet::CreateInstance();
        fwDatabase database;
        fwDataDefinition kinds;
        kinds.AddField(crString("Name"), fwFieldType(fwFieldType_String), 8, true, true, crString());
        fwTable* kindTable = database.CreateTable(crString("Kinds"), kinds);
        kindTable->AddRecord().SetFieldFromString(0u, "fighter");
        kindTable->AddRecord().SetFieldFromString(0u, "bomber");
        fwTable* planes = database.CreateTable(crString("Planes"), PlaneFields());
        fwRecordItem spitfire = planes->AddRecord();
        spitfire.SetFieldFromString(0u, "Spitfire");
        spitfire.SetInt(1u, 580);
        spitfire.SetFloat(2u, 0.25f);
        const uint8_t raw[2] = {0xAB, 0xCD};
        spitfire.SetVariant(4u, raw, 2);
        spitfire.SetInt(5u, 1);
        ASSERT_TRUE(database.SaveToFile("planes.xml", "Hangar"));
        Set().LoadIntoFirst("planes.xml", "Hangar");
        fwTable* loaded = Set().FindTable("Planes");
        ASSERT_NE(nullptr, loaded);
        loaded->AddRecord().SetFieldFromString(0u, "Gone");
        loaded->RemoveRecord("Gone");

        session = std::make_unique<fwRemoteDebugSession>(true, 0);
        fwRemoteDebugSession_SetCurrent(session.get());
        view = session->AddTableView(crString("Planes"));
        session->Start();
    }
    void TearDown() override
    {
        tools.clear();
        session->Stop();
        session.reset();
        fwRemoteDebugSession_SetCurrent(nullptr);
        fwDatabaseSet::DestroyInstance();
        net_Shutdown();
    }
    fwDatabaseSet& Set() { return *fwDatabaseSet::GetInstance(); }
    std::function<void()> Pump()
    {
        return [this] { session->Update(true, true); };
    }
    fwTestTool& Connect()
    {
        tools.push_back(std::make_unique<fwTestTool>(session->GetPort()));
        tools.back()->ReadInitialState(Pump());
        return *tools.back();
    }
    fwRecordItem Spitfire() { return Set().FindTable("Planes")->GetRecordAt(0); }
    bool PumpUntil(const std::function<bool()>& done) { return fwTest_PumpUntil(done, Pump()); }

    twScopedTempDir m_dir;
    fiTestSystem m_files;
    std::unique_ptr<fwRemoteDebugSession> session;
    fwDebugTableView* view = nullptr;
    std::vector<std::unique_ptr<fwTestTool>> tools;
};

void ExpectFrame(const fwTestFrame& frame, uint32_t id, uint8_t type, const Bytes& payload)
{
    EXPECT_EQ(id, frame.id);
    EXPECT_EQ(type, frame.type);
    EXPECT_EQ(payload, frame.payload);
}
} // namespace

TEST(FwDebugTableViewFields, DescriptionsCarryNameSizeTypeAndEnumerationWithinTheirBuffer)
{
    EXPECT_EQ(Bytes({0x41, 0x00, 0x04, 0x00, 0x00}), fwDebugTableView_DescribeField("A", 4, fwFieldType_Integer, ""));
    EXPECT_EQ(Bytes({'K', 0x00, 0x04, 0x07, 'T', 0x00}), fwDebugTableView_DescribeField("K", 4, 7, "T"));
    EXPECT_EQ(Bytes({'S', 0x00, 0x80, 0x01, 0x01, 0x00}), fwDebugTableView_DescribeField("S", 128, 1, ""));

    // Over-long names are cut so that the whole description fits its 4096 bytes.
    const std::string longName(5000, 'n');
    const Bytes cut = fwDebugTableView_DescribeField(longName.c_str(), 16384, 1, longName.c_str());
    ASSERT_LE(cut.size(), 4096u);
    EXPECT_EQ(0, cut.back());
    const size_t nameEnd = std::string(cut.begin(), cut.end()).find('\0');
    EXPECT_EQ(Bytes({0x80, 0x80, 0x01, 0x01}), Bytes(cut.begin() + long(nameEnd) + 1, cut.begin() + long(nameEnd) + 5));
}

TEST_F(FwDebugTableView, AToolReceivesTheFieldsAndEveryRecordSlotWithItsValues)
{
    ASSERT_EQ(2u, view->GetTweakers().size());
    EXPECT_EQ(1u, view->GetId());
    EXPECT_EQ(2u, view->GetTweakers()[0]->GetId());
    tools.push_back(std::make_unique<fwTestTool>(session->GetPort()));
    const std::vector<fwTestFrame> frames = tools.back()->ReadInitialState(Pump());
    ASSERT_EQ(23u, frames.size());
    ExpectFrame(frames[1], 0, 4, {0x01, 0x05, 'P', 'l', 'a', 'n', 'e', 's'});
    const Bytes anonymous = {'a', 'n', 'o', 'n', 'y', 'm', 'o', 'u', 's', ' ', 'r', 'e', 'c', 'o', 'r', 'd'};
    Bytes announce = {0x02, 0x06};
    announce.insert(announce.end(), anonymous.begin(), anonymous.end());
    ExpectFrame(frames[2], 0, 4, announce);
    ExpectFrame(frames[4], 1, 0, {'N', 'a', 'm', 'e', 0x00, 0x10, 0x01, 0x00});
    ExpectFrame(frames[9], 1, 0, {'K', 'i', 'n', 'd', 0x00, 0x04, 0x07, 'K', 'i', 'n', 'd', 's', 0x00});
    ExpectFrame(frames[10], 1, 1, {0x02});
    ExpectFrame(frames[11], 2, 1, {0x00, 'S', 'p', 'i', 't', 'f', 'i', 'r', 'e', 0x00});
    ExpectFrame(frames[12], 2, 0, {0x01, 0x44, 0x02, 0x00, 0x00});
    ExpectFrame(frames[13], 2, 2, FloatBytes(2, 0.25f));
    ExpectFrame(frames[14], 2, 3, {0x04, 0xAB, 0xCD}); // no message for the vector
    ExpectFrame(frames[15], 2, 1, {0x05, 'b', 'o', 'm', 'b', 'e', 'r', 0x00});
    ExpectFrame(frames[16], 1, 1, {0x03}); // the removed record's slot too
    ExpectFrame(frames[17], 3, 1, {0x00, 'G', 'o', 'n', 'e', 0x00});
    ExpectFrame(frames[22], 0, 7, {});
}

TEST_F(FwDebugTableView, TweakerMessagesStoreValuesOnTheOwnersThread)
{
    fwTestTool& tool = Connect();
    const uint32_t tweaker = view->GetTweakers()[0]->GetId();
    tool.Send(Frame(tweaker, 0, {0x01, 0x2A, 0x00, 0x00, 0x00}));
    ASSERT_TRUE(PumpUntil([&] { return Spitfire().GetInt(1u) == 42; }));

    tool.Send(Frame(tweaker, 1, {0x01, '1', '7', 'k', 'm'})); // an Integer field from a text
    ASSERT_TRUE(PumpUntil([&] { return Spitfire().GetInt(1u) == 17; }));

    {
        twLogCapture log;
        tool.Send(Frame(tweaker, 2, FloatBytes(2, 0.5f)));
        ASSERT_TRUE(PumpUntil([&] { return Spitfire().GetFloat(2u) == 0.5f; }));
        EXPECT_NE(std::string::npos, log.Text().find("Changed float to 0.5000."));
    }

    // Ignored: a type-3 value, payloads too short for their type, a field past the table's.
    tool.Send(Frame(tweaker, 3, {0x04, 0x00, 0x00}));
    tool.Send(Frame(tweaker, 0, {0x01, 0x05}));
    tool.Send(Frame(tweaker, 2, {}));
    tool.Send(Frame(tweaker, 0, {0x09, 0x01, 0x00, 0x00, 0x00}));
    tool.Send(Frame(tweaker, 1, {0x00, 'Y', 'a', 'k'})); // the last one: marks the end
    ASSERT_TRUE(PumpUntil([&] { return std::string(Spitfire().GetText(0u)) == "Yak"; }));
    EXPECT_EQ(17, Spitfire().GetInt(1u));
    EXPECT_EQ(Bytes({0xAB, 0xCD}), Spitfire().GetVariant(4u));
}

TEST_F(FwDebugTableView, TweakersStillReachTheirRecordAfterTheTableGrew)
{
    fwTestTool& tool = Connect();
    fwTable* planes = Set().FindTable("Planes");
    const uint32_t capacity = planes->GetCapacity();
    while (planes->GetCapacity() == capacity)
        planes->AddRecord();
    tool.Send(Frame(view->GetTweakers()[0]->GetId(), 0, {0x01, 0x07, 0x00, 0x00, 0x00}));
    ASSERT_TRUE(PumpUntil([&] { return Spitfire().GetInt(1u) == 7; }));
}

TEST_F(FwDebugTableView, SaveMessagesWriteTheTablesBackToTheirSourceFile)
{
    fwTestTool& tool = Connect();
    tool.Send(Frame(view->GetTweakers()[0]->GetId(), 0, {0x01, 0x2A, 0x00, 0x00, 0x00}));
    ASSERT_TRUE(PumpUntil([&] { return Spitfire().GetInt(1u) == 42; }));
    const std::string before = twReadFile("planes.xml");
    tool.Send(Frame(0, 11, {}));
    ASSERT_TRUE(PumpUntil([&] { return twReadFile("planes.xml") != before; }));
    {
        fwDatabase reread;
        reread.LoadFromFile("planes.xml", "Hangar");
        ASSERT_NE(nullptr, reread.FindTable("Planes"));
        EXPECT_EQ(42, reread.FindTable("Planes")->GetRecordAt(0).GetInt(1u));
        EXPECT_NE(nullptr, reread.FindTable("Kinds"));
    }

    // The view's own save message names one table.
    tool.Send(Frame(view->GetTweakers()[0]->GetId(), 0, {0x01, 0x2B, 0x00, 0x00, 0x00}));
    ASSERT_TRUE(PumpUntil([&] { return Spitfire().GetInt(1u) == 43; }));
    tool.Send(Frame(view->GetId(), 2, {'P', 'l', 'a', 'n', 'e', 's'}));
    ASSERT_TRUE(PumpUntil([&] {
        fwDatabase reread;
        reread.LoadFromFile("planes.xml", "Hangar");
        fwTable* table = reread.FindTable("Planes");
        return table && table->GetRecordAt(0).GetInt(1u) == 43;
    }));
}

TEST_F(FwDebugTableView, AViewOfAMissingTableHasNoTweakersAndSendsNothing)
{
    fwDebugTableView* missing = session->AddTableView(crString("Nowhere"));
    EXPECT_TRUE(missing->GetTweakers().empty());
    tools.push_back(std::make_unique<fwTestTool>(session->GetPort()));
    const std::vector<fwTestFrame> frames = tools.back()->ReadInitialState(Pump());
    // The planes view's frames as before, and one more announcement.
    EXPECT_EQ(24u, frames.size());
}
