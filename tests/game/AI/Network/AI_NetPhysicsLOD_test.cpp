// Who receives an aircraft's physics chunk on an update: bands by distance, groups by connection,
// due bands by missing samples, the copies that go out, and the record that holds the bands.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "AI/Network/AI_NetPhysicsLOD.h"
#include "AI/Network/AI_NetPhysicsLODManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_TreeFixture.h"
#include "Database/DB_XmlObjectFile.h"
#include "TW_TestSupport.h"

namespace
{
// One copy the plan must produce. Bit n of the mask stands for node n, so nodes 1 and 2 give 0x6
// and node 4 gives 0x10. The stream is 2 for an unsequenced copy and 0 for a reliable one.
struct Expected
{
    uint16_t nodes;
    uint32_t first;
    uint32_t stream;
};

float Squared(float metres)
{
    return metres * metres;
}

// Takes metres so that the tables stay readable, and squares them because the plan works on
// squared distances. The last argument is the first sample the node still lacks; 0 marks a node
// that has been sent none.
aiNetPhysicsLODPeer Peer(uint32_t node, uint32_t connection, float metres, uint32_t nextSample)
{
    return aiNetPhysicsLODPeer{node, connection, Squared(metres), nextSample};
}
} // namespace

TEST(aiNetPhysicsLOD, BandsGroupsAndDueCopiesFollowTheTable)
{
    const std::vector<aiNetPhysicsLODBand> one = {{1000.0f, 0}};
    // Each band is a distance limit and a send frequency. Frequency 0 sends on every update;
    // frequency 4 holds a copy back until more than 4 samples are lacking.
    const std::vector<aiNetPhysicsLODBand> two = {{500.0f, 0}, {3000.0f, 4}};
    // Eight usable bands from 100 m to 800 m, all with frequency 0, so distance alone never holds
    // a copy back in this table.
    std::vector<aiNetPhysicsLODBand> nine;
    for (uint32_t i = 0; i < 8; ++i)
        nine.push_back({100.0f * float(i + 1), 0});
    nine.push_back({150.0f, 0}); // unused as a band, but it caps every group at 150 m

    struct Case
    {
        const char* name;
        const std::vector<aiNetPhysicsLODBand>* bands;
        std::vector<aiNetPhysicsLODPeer> peers;
        uint32_t now;
        std::vector<Expected> sends;
    };
    // A node lacks the samples from its next one up to and including now. At now 10 a next sample
    // of 7 lacks 7, 8, 9 and 10, which is 4 and not yet more than frequency 4; a next sample of 6
    // lacks 5 and is due. A copy for several nodes starts at the lowest sample any of them needs,
    // as in the shared connection, where 9 and 10 give 9. Node and connection ids must both be
    // below 16, the width of the mask.
    const Case cases[] = {
        {"one band: every update, one copy, unsequenced", &one, {Peer(1, 1, 10.0f, 5), Peer(2, 2, 900.0f, 5)}, 5, {{0x6, 5, 2}}},
        {"one band, a node without samples: reliable from 0", &one, {Peer(1, 1, 10.0f, 5), Peer(2, 2, 900.0f, 0)}, 5, {{0x6, 0, 0}}},
        {"400 m every update, 2000 m lacking 4 waits", &two, {Peer(1, 1, 400.0f, 10), Peer(2, 2, 2000.0f, 7)}, 10, {{0x2, 10, 2}}},
        {"2000 m lacking 5 is due in its own copy", &two, {Peer(1, 1, 400.0f, 10), Peer(2, 2, 2000.0f, 6)}, 10,
         {{0x2, 10, 2}, {0x4, 6, 2}}},
        {"5000 m falls into the last band", &two, {Peer(3, 3, 5000.0f, 6)}, 10, {{0x8, 6, 2}}},
        {"5000 m lacking 4 waits too", &two, {Peer(3, 3, 5000.0f, 7)}, 10, {}},
        {"exactly 500 m is the next band", &two, {Peer(1, 1, 500.0f, 7)}, 10, {}},
        {"just under 500 m is the first", &two, {Peer(1, 1, 499.9f, 7)}, 10, {{0x2, 7, 2}}},
        {"one connection, one group: the nearer bands both", &two, {Peer(1, 0, 2000.0f, 9), Peer(2, 0, 400.0f, 10)}, 10,
         {{0x6, 9, 2}}},
        {"no samples sent: every band's groups in one reliable copy", &two, {Peer(1, 1, 400.0f, 0), Peer(2, 2, 2000.0f, 9)}, 10,
         {{0x6, 0, 0}}},
        {"more than 8 entries: the last caps far groups into band 1", &nine, {Peer(4, 4, 5000.0f, 10)}, 10, {{0x10, 10, 2}}},
        {"peers out of range are left out", &one, {Peer(16, 1, 10.0f, 5), Peer(1, 16, 10.0f, 5)}, 5, {}},
        {"no peers, nothing to send", &one, {}, 5, {}},
    };
    for (const Case& c : cases)
    {
        // A plan yields at most one copy per band, so this size is enough. It is cleared for each
        // case so that no copy from an earlier one can satisfy a check.
        aiNetPhysicsLODSend sends[aiNetPhysicsLOD_MaxBands] = {};
        const uint32_t count = aiNetPhysicsLOD_Plan(c.bands->data(), uint32_t(c.bands->size()), c.peers.data(),
                                                    uint32_t(c.peers.size()), c.now, sends);
        // This stops the test on a mismatch, because the loop below indexes the expected copies
        // with the planned count.
        ASSERT_EQ(count, c.sends.size()) << c.name;
        for (uint32_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(sends[i].m_nodes, c.sends[i].nodes) << c.name << " copy " << i;
            EXPECT_EQ(sends[i].m_firstSample, c.sends[i].first) << c.name << " copy " << i;
            EXPECT_EQ(sends[i].m_stream, c.sends[i].stream) << c.name << " copy " << i;
        }
    }
}

// Plays the sender over 20 updates to show the rhythm that results when the receiver's next sample
// is moved on after each copy. Starting from sample 1, the receiver lacks 1 to 5 at update 5,
// which exceeds 4, so a copy goes out; the next sample becomes 6 and the same gap is reached at
// 10.
TEST(aiNetPhysicsLOD, ABandWithFrequencySSendsOnceEverySPlusOneSamples)
{
    const aiNetPhysicsLODBand bands[] = {{500.0f, 0}, {3000.0f, 4}};
    aiNetPhysicsLODPeer peer = Peer(2, 2, 2000.0f, 1);
    std::vector<uint32_t> sentAt;
    for (uint32_t now = 1; now <= 20; ++now)
    {
        aiNetPhysicsLODSend sends[aiNetPhysicsLOD_MaxBands] = {};
        if (aiNetPhysicsLOD_Plan(bands, 2, &peer, 1, now, sends) == 1)
        {
            // The copy must begin exactly where the receiver left off, or the samples skipped
            // while waiting would be lost to it.
            EXPECT_EQ(sends[0].m_firstSample, peer.m_nextSample);
            sentAt.push_back(now);
            // A copy carries everything up to and including now, so the next one needed is now +
            // 1.
            peer.m_nextSample = now + 1;
        }
    }
    EXPECT_EQ(sentAt, (std::vector<uint32_t>{5, 10, 15, 20}));
}

TEST(aiNetPhysicsLOD, DistanceIsTheCloserOfNowAndAheadOrTheDeadPlanes)
{
    const aiNetPhysicsLODBand bands[] = {{500.0f, 0}, {3000.0f, 4}, {6000.0f, 8}};
    const maQuaternion northward = maQuaternion_Identity;           // nose along +Z
    // The constructor takes w first, so the 1 here is the y component. That turns the nose from +Z
    // to -Z.
    const maQuaternion southward(0.0f, 0.0f, 1.0f, 0.0f);          // half a turn about Y
    const maVector3D ours(0.0f, 1000.0f, 0.0f), theirs(0.0f, 1000.0f, 4000.0f);
    struct Case
    {
        const char* name;
        bool flying;
        maQuaternion ourNose, theirNose;
        float speed;
        float metres;
        uint32_t band;
    };
    // At 200 m/s, 3 s ahead is 600 m. Head on, the aircraft go from 0 and 4000 to 600 and 3400, so
    // 2800 m wins and falls under the 3000 m band. Flying apart they would be 5200 m from each
    // other, so the present 4000 m wins and falls into the 6000 m band. When not flying, positions
    // are ignored and 2500 m is used.
    for (const Case& c : {Case{"head on: 3 s ahead is nearer", true, northward, southward, 200.0f, 2800.0f, 1},
                          Case{"flying apart: now is nearer", true, southward, northward, 200.0f, 4000.0f, 2},
                          Case{"at rest", true, northward, northward, 0.0f, 4000.0f, 2},
                          Case{"a dead player: the dead-plane distance", false, northward, southward, 200.0f, 2500.0f, 1}})
    {
        const float d2 = aiNetPhysicsLOD_DistanceSquared(
            c.flying, ours, aiNetPhysicsLOD_Ahead(ours, c.ourNose, c.speed), theirs,
            aiNetPhysicsLOD_Ahead(theirs, c.theirNose, c.speed), aiNetPhysicsLOD_DefaultDistanceToDeadPlane);
        // The tolerance is relative because squared metres are large: 2800 m squared is 7,840,000,
        // which allows an error of about 78.
        EXPECT_NEAR(d2, Squared(c.metres), Squared(c.metres) * 1e-5f) << c.name;
        EXPECT_EQ(aiNetPhysicsLOD_BandOf(bands, 3, d2), c.band) << c.name;
    }
}

// The record of the levels of detail: the data's file makes the one instance; a network mission
// is refused a record without bands, with a band that is not a distance, or no record at all.
class NetPhysicsLODManagerTest : public tdbFixture
{
};

TEST_F(NetPhysicsLODManagerTest, TheDataRecordIsTheSingletonAndBadRecordsAreRefused)
{
    twLogCapture log;
    // Checked before the data file is read, while no instance exists: the mission is refused and
    // the log says why.
    EXPECT_EQ(NetPhysicsLODManager::CheckForNetworkMission(), nullptr);
    EXPECT_NE(log.Text().find("no record of the physics send levels of detail"), std::string::npos) << log.Text();

    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // The record is read into the folder that matches the file's own path below the databases
    // directory.
    dbFolder* folder = root->CreateFolderPath("global/network");
    const std::string file = std::string(source) + "/data/databases/global/network/netphysicslod.db.xml";
    ASSERT_TRUE(dbXmlObjectReader_ReadFile(types, folder, file.c_str(), nullptr, false));
    // Nothing here creates the manager directly; reading the record made it the instance.
    NetPhysicsLODManager* manager = NetPhysicsLODManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(NetPhysicsLODManager::CheckForNetworkMission(), manager);
    EXPECT_EQ(manager->LevelsOfDetail.size(), 2u);
    EXPECT_EQ(manager->DistanceToDeadPlane, 2500.0f);
    EXPECT_GT(manager->FullUpdateDistanceCoefficient, 0.0f);
    // One more than the plan's bands, since GetBands can add the last entry as a ninth that serves
    // only as the cap.
    aiNetPhysicsLODBand bands[aiNetPhysicsLOD_MaxBands + 1] = {};
    ASSERT_EQ(manager->GetBands(bands), 2u);
    // The nearest band must go out on every update, and the limits must grow from band to band.
    EXPECT_EQ(bands[0].m_sendFrequency, 0u);
    EXPECT_LT(bands[0].m_maxDistance, bands[1].m_maxDistance);

    // More than 8 entries: the first 8, then the last, which caps the plan's groups.
    manager->LevelsOfDetail.clear();
    // Entries run from 100 m to 1000 m. The first eight are kept, the ninth at 900 m is dropped,
    // and the tenth at 1000 m lands in slot 8.
    for (uint32_t i = 0; i < 10; ++i)
    {
        NetPhysicsLODInfo info;
        info.MaxDistance = 100.0f * float(i + 1);
        info.SendFrequency = i;
        manager->LevelsOfDetail.push_back(info);
    }
    ASSERT_EQ(manager->GetBands(bands), 9u);
    EXPECT_EQ(bands[7].m_maxDistance, 800.0f);
    EXPECT_EQ(bands[8].m_maxDistance, 1000.0f);

    struct Case
    {
        const char* name;
        // NaN serves as the marker for an empty list, so infinity stands in as the distance that
        // is not a finite number.
        float distance; // of the first entry; NaN for none at all
        const char* error;
    };
    for (const Case& c : {Case{"no bands", std::numeric_limits<float>::quiet_NaN(), "\"LevelsOfDetail\" is empty"},
                          Case{"a zero distance", 0.0f, "is not a positive distance"},
                          Case{"a distance that is not a number", std::numeric_limits<float>::infinity(),
                               "is not a positive distance"}})
    {
        // Empties the capture first. The last two cases expect the same message, so text left over
        // from one could otherwise satisfy the other.
        log.Take();
        manager->LevelsOfDetail.clear();
        if (!std::isnan(c.distance))
        {
            NetPhysicsLODInfo info;
            info.MaxDistance = c.distance;
            manager->LevelsOfDetail.push_back(info);
        }
        // The instance still exists here, so the refusal comes from its contents, which are
        // examined again on each call.
        EXPECT_EQ(NetPhysicsLODManager::CheckForNetworkMission(), nullptr) << c.name;
        EXPECT_NE(log.Text().find(c.error), std::string::npos) << c.name << ": " << log.Text();
    }
}
