/*
 * Attack and defend tokens are tested at two levels. The record tests fill an aiTokens by hand,
 * with no entities behind it. The fixture tests build a mission and go through the aiTokenSystem
 * singleton, where a token is written down twice, as a target id in the holder's held slots and as
 * a holder id in the target's onMe slots, and both sides must stay in step. Reservations take a
 * longer path: stubs write them into a bound pipe, a replay queues or refuses them, and Update
 * scores the queue and writes the answers into a results buffer. The last test loads the singleton
 * from database XML and removes it by clearing the database.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Combat/AI_Tokens.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "Database/DB_FileTestTypes.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_XmlObjectFile.h"
#include "Maths/MA_Scalar.h"
#include "TW_TestSupport.h"
#include "systemsproxy/Invoke/IV_Invoke.h"

namespace
{
constexpr int32_t A = aiTokenType_Attack;
constexpr int32_t D = aiTokenType_Defend;

// The record belongs to no entity (-1), so a count above 20 would be cut without a line in the
// log.
aiTokens Fresh(int32_t attack, int32_t defend)
{
    aiTokens record;
    aiTokens_InitialiseWith(record, -1, attack, defend);
    return record;
}

// A mission of aircraft whose Tokens records the token system keeps.
class TokenSystemTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first; the arc-cosine set-up is shared by the whole process and is
        // skipped once its flag is set.
        LifeCycleTest::SetUp();
        if (g_maArcCosInitialised == 0)
            maFastArcCos_Initialise();
    }

    // Entities 0..n-1 at the positions, each with the attack maximum.
    aiEntityManager& Make(const std::vector<maVector3D>& positions, int32_t attackMaximum)
    {
        // Ids follow the order of the positions, which is why the tests can name entities by plain
        // numbers.
        for (const maVector3D& position : positions)
        {
            aiEntity* entity = AddEntity(aiEntityType_ComplexAIAircraft);
            entity->position = position;
            entity->attackTokensOnMe = attackMaximum;
            // Defend tokens get the same figure as attack tokens, so a test that passes 2 can hand
            // out both types.
            entity->defendTokensOnMe = attackMaximum;
        }
        // Positions and token counts are filled in before the manager is built and the entities
        // are activated, so the mission starts with them in place.
        aiEntityManager& manager = Build();
        manager.ActivateInitialEntities();
        return manager;
    }

    // Both accessors dereference without a check. Call Make first, and pass Tokens the id of an
    // entity it created.
    aiTokens& Tokens(int32_t id) { return *aiTokens_OfEntity(id); }
    static aiTokenSystem& System() { return *aiTokenSystem::GetInstance(); }
};

// Owns the pipe's memory. Block lends out the buffer pointer and capacity without giving up
// ownership, so the pipe has to outlive an invoke scope bound to it.
struct TestPipe
{
    explicit TestPipe(uint32_t capacity = 1024) { vnPipe_Create(&pipe, capacity); }
    ~TestPipe() { vnPipe_Destroy(&pipe); }
    ivPipeBlock Block() const { return {pipe.buffer, pipe.capacity}; }
    vnPipe pipe;
};

// A results buffer of its own, so that the tests never run out of slots.
struct TestResults
{
    // The buffer can come back null, so the tests assert on it before they allocate handles.
    TestResults() : buffer(ivResultsBuffer_Create(ivResults_GetGameRegistry(), 16, 16)) {}
    ~TestResults() { ivResultsBuffer_Free(buffer); }
    ivResultsBuffer* buffer;
};

// Reads the four-byte answer behind a handle. The lookup takes nothing but the handle, so the
// buffer has to be made current around it and is unset again before returning. A handle with no
// data gives -99, which differs from the answers the tests expect (1, 0 and -1) and so shows up as
// a failure.
int32_t Answer(ivResultsBuffer* results, ivResult handle)
{
    ivResults_SetCurrentBuffer(results);
    const uint8_t* data = ivResult_GetData(handle);
    int32_t value = -99;
    if (data != nullptr)
        std::memcpy(&value, data, sizeof(value));
    ivResults_SetCurrentBuffer(nullptr);
    return value;
}
} // namespace

// ---------------------------------------------------------------------------
// The record on its own.

TEST(aiTokensRecord, InitialisationClampsAboveTwentyWithTheWarningAndEmptiesEverySlot)
{
    twLogCapture log;
    aiTokens record;
    // The attack count of 25 is cut to 20 and reported with the entity's id, while the defend
    // count of 3 is in range and kept.
    aiTokens_InitialiseWith(record, 7, 25, 3);
    EXPECT_EQ(record.maximum[A], 20u);
    EXPECT_EQ(record.maximum[D], 3u);
    EXPECT_NE(log.Text().find("7 was attempting to initialise with 25 attack tokens, but that's over the maximum of "
                              "20!  Clamping down."),
              std::string::npos);
    for (int32_t type : {A, D})
    {
        // The loops run over whole arrays, not up to the maximum: defend allows 3 tokens here, yet
        // its slots past the third must read empty too.
        for (uint32_t slot : record.held[type])
            EXPECT_EQ(slot, aiTokens_Empty);
        for (uint32_t slot : record.onMe[type])
            EXPECT_EQ(slot, aiTokens_Empty);
    }
    // Entity -1 clamps without a word; an unset (negative) count gives no tokens.
    log.Take();
    // The same record is initialised a second time, so the old maxima of 20 and 3 have to be
    // replaced: 30 becomes 20 and -1 becomes 0.
    aiTokens_InitialiseWith(record, -1, 30, -1);
    EXPECT_EQ(record.maximum[A], 20u);
    EXPECT_EQ(record.maximum[D], 0u);
    EXPECT_EQ(log.Text().find("Clamping"), std::string::npos);
}

// The ids in slots 1, 3 and 5 move down to 0, 1 and 2, and the slots behind them are emptied, so
// no id is left standing twice. The return value is the slot count aiTokens_OnMeSlots and not the
// three ids that were kept.
TEST(aiTokensRecord, CompactKeepsTheOrderOfTheUsedSlots)
{
    aiTokens record = Fresh(6, 0);
    record.onMe[A][1] = 11;
    record.onMe[A][3] = 13;
    record.onMe[A][5] = 15;
    EXPECT_EQ(aiTokens_Compact(record, A), aiTokens_OnMeSlots);
    EXPECT_EQ(record.onMe[A][0], 11u);
    EXPECT_EQ(record.onMe[A][1], 13u);
    EXPECT_EQ(record.onMe[A][2], 15u);
    for (uint32_t i = 3; i < aiTokens_OnMeSlots; ++i)
        EXPECT_EQ(record.onMe[A][i], aiTokens_Empty);
}

TEST(aiTokensRecord, DropsClearTheFirstMatchAndIgnoreMissingIds)
{
    // With a maximum of 2, the search for a holder looks at onMe slots 0 and 1.
    aiTokens record = Fresh(2, 0);
    record.onMe[A][0] = 4;
    record.onMe[A][1] = 4;
    record.onMe[A][2] = 9; // past the maximum: never looked at
    // The maximum limits tokens on this entity, not the ones it holds on others, so held slot 2 is
    // still found below although it lies past 2.
    record.held[A][2] = 5;
    EXPECT_TRUE(aiTokens_DropHolder(record, A, 4));
    EXPECT_EQ(record.onMe[A][0], aiTokens_Empty);
    EXPECT_EQ(record.onMe[A][1], 4u);
    EXPECT_FALSE(aiTokens_DropHolder(record, A, 9));
    EXPECT_FALSE(aiTokens_DropHolder(record, A, -1)); // -1 is never a holder, even on empty slots
    // The first drop empties the slot, so repeating it finds nothing and returns false.
    EXPECT_TRUE(aiTokens_DropHeld(record, A, 5));
    EXPECT_FALSE(aiTokens_DropHeld(record, A, 5));
    EXPECT_FALSE(aiTokens_HoldsOn(record, A, -1));
    EXPECT_FALSE(aiTokens_DropHolder(record, 2, 4)); // no such type
    // Dropping leaves a gap and does not close it up. The search has to step over the empty slot 0
    // to reach the second 4 in slot 1.
    EXPECT_EQ(aiTokens_FirstHolder(record, A), 4);
}

TEST(aiTokensRecord, ChangeMaximumKeepsTheResultInsideTheSlots)
{
    struct Case
    {
        int32_t start;
        int32_t delta;
        uint32_t expected;
        bool logged;
    };
    // The sum is cut to 0..20, and a line is logged when the cut changes it: 3 - 5 = -2 gives 0
    // and 18 + 4 = 22 gives 20, both logged. 3 - 3 = 0 is a legal maximum and stays silent.
    const Case cases[] = {{3, 2, 5, false}, {3, -3, 0, false}, {3, -5, 0, true}, {18, 4, 20, true}};
    for (const Case& c : cases)
    {
        // Log and record are new for each case, so a message from one case cannot satisfy the
        // next.
        twLogCapture log;
        aiTokens record = Fresh(c.start, 0);
        aiTokens_ChangeMaximum(record, A, 1, c.delta);
        EXPECT_EQ(record.maximum[A], c.expected) << c.start << " + " << c.delta;
        EXPECT_EQ(log.Text().find("Changing the maximum available tokens on entity 1 with illegal maximum of") !=
                      std::string::npos,
                  c.logged)
            << c.start << " + " << c.delta;
    }
}

// ---------------------------------------------------------------------------
// The token system over live entities.

TEST_F(TokenSystemTest, LoweringTheMaximumReleasesOnlyTheHoldersPastIt)
{
    // A maximum of 5 puts slots 0 to 4 in use, enough for three holders with gaps between them.
    Make({{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {0, 0, 300}, {0, 0, 400}}, 5);
    // Holders 1, 2 and 3 on entity 0 in slots 0, 2 and 4.
    aiTokens& target = Tokens(0);
    const int32_t holders[3] = {1, 2, 3};
    const int32_t slots[3] = {0, 2, 4};
    for (int32_t i = 0; i < 3; ++i)
    {
        // Written by hand to get the gaps. Both sides are filled in, the holder's id on the target
        // and the target's id, 0, with the holder, because the release below has to clear both.
        target.onMe[A][slots[i]] = uint32_t(holders[i]);
        Tokens(holders[i]).held[A][0] = 0;
    }
    // Gaps are closed before the cut: 1, empty, 2, empty, 3 becomes 1, 2, 3, and a maximum of 2
    // then releases holder 3 alone. Cutting by the old slots would also have cost holder 2 its
    // token, as it sat in slot 2. Holder 3's own record must lose its entry as well.
    aiTokens_SetMaximum(target, A, 0, 2);
    EXPECT_EQ(target.maximum[A], 2u);
    EXPECT_EQ(target.onMe[A][0], 1u);
    EXPECT_EQ(target.onMe[A][1], 2u);
    EXPECT_EQ(target.onMe[A][2], aiTokens_Empty);
    EXPECT_TRUE(aiTokens_HoldsOn(Tokens(1), A, 0));
    EXPECT_TRUE(aiTokens_HoldsOn(Tokens(2), A, 0));
    EXPECT_FALSE(aiTokens_HoldsOn(Tokens(3), A, 0));

    twLogCapture log;
    // The log names the 25 that was asked for, while the record gets 20.
    aiTokens_SetMaximum(target, A, 0, 25);
    EXPECT_EQ(target.maximum[A], 20u);
    EXPECT_NE(log.Text().find("0 was attempting to set it's maximum available attack tokens to 25"),
              std::string::npos);
}

TEST_F(TokenSystemTest, RequestsGrantUpToTheMaximumAndFourHeldAtMost)
{
    // With one token per target, a second requester on the same target is bound to fail.
    Make({{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {0, 0, 300}, {0, 0, 400}, {0, 0, 500}}, 1);
    // Entity 0 takes the one attack token of each of 1..4, then has no free held slot for 5.
    for (int32_t target = 1; target <= 4; ++target)
        EXPECT_EQ(System().RequestToken(0, target, A), 1) << target;
    // Entity 5's token is still free at this point, so the refusal comes from the requester's four
    // held slots being full.
    EXPECT_EQ(System().RequestToken(0, 5, A), 0);
    EXPECT_TRUE(System().HoldsAnyToken(0, A));
    EXPECT_FALSE(System().HoldsAnyToken(0, D));
    // Entity 5 finds entity 1's only slot taken.
    EXPECT_FALSE(System().HasFreeToken(1, A, 5));
    // Mind the argument order: RequestToken takes the requester, the target and the type, while
    // HasFreeToken takes the target, the type and the requester.
    EXPECT_EQ(System().RequestToken(5, 1, A), 0);
    EXPECT_EQ(System().GetFirstTokenHolder(1, A), 0);
    // Releasing one frees both sides.
    System().ReleaseToken(0, 3, A);
    // The holder's side is checked here and the target's side on the next line, where -1 stands
    // for no holder.
    EXPECT_FALSE(System().HoldsTokenOn(0, 3, A));
    EXPECT_EQ(System().GetFirstTokenHolder(3, A), -1);
    EXPECT_EQ(System().RequestToken(0, 5, A), 1);
    // The text follows the slots and not the order of the grants: releasing entity 3 emptied held
    // slot 2, and the token on entity 5 moved into it, ahead of the one on 4.
    EXPECT_EQ(std::string(System().DescribeTokensHeld(0).c_str()), "A(1) A(2) A(5) A(4)");
    // The text for a target prints both types even when one has no holders.
    EXPECT_EQ(std::string(System().DescribeTokensOnEntity(1).c_str()), "A[0] D[]");
}

TEST_F(TokenSystemTest, NoTokensEverRefusesAndOnlyNonPlayersAreReported)
{
    Make({{0, 0, 0}, {0, 0, 100}, {0, 0, 200}}, 0);
    // Entity 2 becomes the player. It is refused just like entity 1, but without a report.
    meGameState::GetInstance()->SetPlayerEntityId(2);
    EXPECT_EQ(System().RequestToken(1, 0, A), 0);
    EXPECT_TRUE(Reported("is trying to get a attack token on 0, but they will fail, as he has no tokens (EVER)"));
    // Emptied so that the check for no reports covers the two player calls alone.
    dsDebugMessage::GetInstance()->Clear();
    EXPECT_EQ(System().RequestToken(2, 0, A), 0);
    EXPECT_FALSE(System().HasFreeToken(0, A, 2));
    EXPECT_TRUE(Reports().empty());
    // The query reports a non-player as well, but its line begins with "Someone" where the
    // request's report does not.
    EXPECT_FALSE(System().HasFreeToken(0, A, 1));
    EXPECT_TRUE(Reported("Someone is trying to get a attack token on 0, but they will fail, as he has no tokens (EVER)"));
    // A target that does not exist: false, nothing said.
    dsDebugMessage::GetInstance()->Clear();
    EXPECT_FALSE(System().HasFreeToken(99, A, 1));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(TokenSystemTest, ThePlayerEvictsEveryHolderAndGetsTheToken)
{
    // Two tokens on entity 0 and two holders, so the player meets a full target.
    Make({{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {0, 0, 300}}, 2);
    meGameState::GetInstance()->SetPlayerEntityId(3);
    // Asserted, because the eviction proves nothing unless both slots really are taken.
    ASSERT_EQ(System().RequestToken(1, 0, A), 1);
    ASSERT_EQ(System().RequestToken(2, 0, A), 1);
    // One freed slot would be enough for the player, yet both holders lose theirs, and the
    // description at the end shows the player alone on the target.
    EXPECT_EQ(System().RequestToken(3, 0, A), 1);
    EXPECT_FALSE(System().HoldsTokenOn(1, 0, A));
    EXPECT_FALSE(System().HoldsTokenOn(2, 0, A));
    EXPECT_TRUE(System().HoldsTokenOn(3, 0, A));
    EXPECT_EQ(std::string(System().DescribeTokensOnEntity(0).c_str()), "A[3] D[]");
}

TEST_F(TokenSystemTest, ReleaseAllDropsBothSidesOfBothTypes)
{
    Make({{0, 0, 0}, {0, 0, 100}, {0, 0, 200}}, 2);
    // Entity 0 is placed on both ends: it holds an attack token on 1 and a defend token on 2, and
    // entity 2 holds an attack token on it. The release has to clear what it holds and what is
    // held on it.
    ASSERT_EQ(System().RequestToken(0, 1, A), 1);
    ASSERT_EQ(System().RequestToken(0, 2, D), 1);
    ASSERT_EQ(System().RequestToken(2, 0, A), 1);
    System().ReleaseAllTokens(0);
    EXPECT_FALSE(System().HoldsAnyToken(0, A));
    EXPECT_FALSE(System().HoldsAnyToken(0, D));
    // This token belonged to entity 2, so its held record must be cleaned although the release
    // named entity 0.
    EXPECT_FALSE(System().HoldsAnyToken(2, A));
    EXPECT_EQ(System().GetFirstTokenHolder(1, A), -1);
    EXPECT_EQ(System().GetFirstTokenHolder(2, D), -1);
    EXPECT_EQ(std::string(System().DescribeTokensHeld(2).c_str()), "");
}

TEST_F(TokenSystemTest, ScoreTermsAtTheEdgesOfTheRangeBandAndOnTheTarget)
{
    Make({{0, 0, 0}}, 1);
    aiTokenSystem& system = System();
    // With the other weights at zero, the score is the range term alone.
    system.ToTargetWeight = 0.0f;
    system.FromTargetWeight = 0.0f;
    system.ExperienceWeight = 0.0f;
    const maQuaternion identity(1.0f, 0.0f, 0.0f, 0.0f);
    // The arguments are the requester's position and rotation, the target's position and rotation,
    // and the experience level.
    auto range = [&](float distance) {
        return system.Score({{0, 0, 0}, identity, {0, 0, distance}, identity, 0});
    };
    // Within the band the term is (distance - 100) / (1000 - 100), so 550 gives 450 / 900 = 0.5.
    // It jumps at the near edge: 100 is the best range and scores 0, but one unit closer scores
    // the full 1. Past the far edge it stays at 1.
    EXPECT_FLOAT_EQ(range(100.0f), 0.0f);  // exactly MinTokenRange
    EXPECT_FLOAT_EQ(range(99.0f), 1.0f);   // closer
    EXPECT_FLOAT_EQ(range(550.0f), 0.5f);
    EXPECT_FLOAT_EQ(range(1000.0f), 1.0f);
    EXPECT_FLOAT_EQ(range(1001.0f), 1.0f);

    // Angles: nose on the target 0, tail to it 1; the target's nose is judged from the target.
    system.RangeWeight = 0.0f;
    system.ToTargetWeight = 1.0f;
    // The term is the angle off the nose divided by 180 degrees: ahead gives 0, behind gives 1 and
    // a target straight to the side gives 90 / 180 = 0.5.
    EXPECT_NEAR(system.Score({{0, 0, 0}, identity, {0, 0, 500}, identity, 0}), 0.0f, 1e-3f);
    EXPECT_NEAR(system.Score({{0, 0, 0}, identity, {0, 0, -500}, identity, 0}), 1.0f, 1e-3f);
    EXPECT_NEAR(system.Score({{0, 0, 0}, identity, {500, 0, 0}, identity, 0}), 0.5f, 1e-3f);
    // On the target's position the angle terms are 0, never NaN.
    system.FromTargetWeight = 1.0f;
    system.RangeWeight = 1.0f;
    // There is no direction between two equal positions, so the angles need a case of their own.
    // The distance of 0 lies below the band and gives a range term of 1, which is divided by the
    // sum of the three weights of 1. The level of 3 does not count, as its weight is still 0.
    const float onTarget = system.Score({{5, 5, 5}, identity, {5, 5, 5}, identity, 3});
    EXPECT_FALSE(std::isnan(onTarget));
    EXPECT_FLOAT_EQ(onTarget, 1.0f / 3.0f); // range 1, angles 0

    // Experience: Boss 0 ... Rookie 0.8, anything else 1.
    system.RangeWeight = system.ToTargetWeight = system.FromTargetWeight = 0.0f;
    system.ExperienceWeight = 1.0f;
    // Levels 0 to 4 give the level divided by 5; both 5 and -1 fall outside and get the worst
    // value, 1.
    const float expected[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
    const int32_t levels[] = {0, 1, 2, 3, 4, 5, -1};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(system.Score({{0, 0, 0}, identity, {0, 0, 500}, identity, levels[i]}), expected[i]);
}

TEST(aiTokenReservations, SortByScoreThenRequesterThenTargetWithNaNLast)
{
    // NaN compares false with everything, so a plain less-than on scores would give the sort no
    // consistent order.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The fields are the result handle, the requester, the target and the score.
    std::vector<aiTokenReservation> list = {
        {1, 5, 2, 0.5f}, {2, 3, 9, nan}, {3, 4, 1, 0.5f}, {4, 4, 0, 0.5f}, {5, 1, 1, 0.25f}, {6, 0, 0, nan},
    };
    // Every input order gives the same result.
    std::vector<uint32_t> expected;
    for (int32_t rotation = 0; rotation < int32_t(list.size()); ++rotation)
    {
        // Each rotation starts from the untouched list, so one round's sorting cannot help the
        // next.
        std::vector<aiTokenReservation> copy = list;
        std::rotate(copy.begin(), copy.begin() + rotation, copy.end());
        aiTokenReservations_Sort(copy.data(), uint32_t(copy.size()));
        std::vector<uint32_t> handles;
        for (const aiTokenReservation& r : copy)
            handles.push_back(r.result);
        if (rotation == 0)
            expected = handles;
        EXPECT_EQ(handles, expected);
    }
    // Handle 5 leads with 0.25. The three at 0.5 go by requester and then target: 4 (requester 4,
    // target 0), 3 (requester 4, target 1), 1 (requester 5). The NaN pair follows the same rule,
    // so requester 0 puts 6 before 2.
    EXPECT_EQ(expected, (std::vector<uint32_t>{5, 4, 3, 1, 6, 2}));
}

TEST_F(TokenSystemTest, TwoReservationsOneSlotTheBetterScoreWinsAndDropsAreAnswered)
{
    // Entity 1 sits in the band facing the target; entity 2 is past the band, so it scores worse.
    Make({{0, 0, 0}, {0, 0, -500}, {0, 0, -5000}}, 1);
    TestResults buffer;
    ivResultsBuffer* results = buffer.buffer;
    ASSERT_NE(results, nullptr);
    TestPipe pipe;
    ivResult near = ivResult_None;
    ivResult far = ivResult_None;
    ivResult missing = ivResult_None;
    ivResult holder = ivResult_None;
    {
        // Stubs can be called only while the scope binds this target to a pipe. The braces end the
        // scope before the replay, and the handles stay usable because the results buffer outlives
        // it.
        ivInvokeScope scope(results);
        scope.Bind(ivInvokeTargetBit(ivInvokeTarget_TokenSystem), pipe.Block());
        // Four bytes hold the one int32_t that Answer reads back.
        near = ivResult_Allocate(4);
        far = ivResult_Allocate(4);
        missing = ivResult_Allocate(4);
        holder = ivResult_Allocate(4);
        // The worse one first: the pipe's order does not decide.
        aiTokenInvoke::ReserveAttackToken(2, 0, far);
        aiTokenInvoke::ReserveAttackToken(1, 0, near);
        aiTokenInvoke::ReserveAttackToken(1, 77, missing);
        aiTokenInvoke::GetFirstTokenHolder(0, A, holder);
    }
    // The replay does not grant anything yet: it queues the two good reservations, and answers the
    // missing target and the holder query on the spot. A refused record still counts as handled.
    const aiReplayCounts counts = aiReplayPipe(ivInvokeTarget_TokenSystem, &pipe.pipe);
    EXPECT_EQ(counts.records, 4);
    EXPECT_EQ(counts.handled, 4);
    // The missing target is refused at once and counted; the holder query answers -1 (none yet).
    EXPECT_EQ(Answer(results, missing), 0);
    EXPECT_EQ(System().GetDroppedReservations(), 1u);
    EXPECT_EQ(Answer(results, holder), -1);
    ASSERT_EQ(System().GetReservations().size(), 2u);

    // Capture starts after the replay, so the line about the refused request has to come from
    // Update.
    twLogCapture log;
    // The lower score wins the single slot. With the default band, entity 1 at 500 units has a
    // range term of 400 / 900 = 0.44, while entity 2 at 5000 units has 1. The loser is answered
    // with 0 in the same pass and not kept for the next.
    System().Update(1.0f / 30.0f);
    EXPECT_EQ(Answer(results, near), 1);
    EXPECT_EQ(Answer(results, far), 0);
    EXPECT_TRUE(System().HoldsTokenOn(1, 0, A));
    EXPECT_TRUE(System().GetReservations().empty());
    EXPECT_NE(log.Text().find("1 attack token requests refused without a grant pass"), std::string::npos);
}

TEST_F(TokenSystemTest, AFullReservationListRefusesAtOnce)
{
    // One complex aircraft: room for 4 x 1 + 4 reservations.
    Make({{0, 0, 0}}, 20);
    TestResults buffer;
    ivResultsBuffer* results = buffer.buffer;
    ASSERT_NE(results, nullptr);
    twLogCapture log;
    std::vector<ivResult> handles;
    TestPipe pipe(4096);
    {
        ivInvokeScope scope(results);
        scope.Bind(ivInvokeTargetBit(ivInvokeTarget_TokenSystem), pipe.Block());
        // Nine reservations against room for eight. The maximum of 20 tokens is not the limit
        // here, the length of the list is.
        for (int32_t i = 0; i < 9; ++i)
        {
            handles.push_back(ivResult_Allocate(4));
            aiTokenInvoke::ReserveAttackToken(0, 0, handles.back());
        }
    }
    // The pipe is read without a call to Update, so the answer to the ninth reservation must have
    // been written during the read, while the first eight are still waiting.
    System().ReadInvokePipe(&pipe.pipe);
    EXPECT_EQ(System().GetReservations().size(), 8u);
    EXPECT_EQ(System().GetDroppedReservations(), 1u);
    EXPECT_EQ(Answer(results, handles.back()), 0);
    EXPECT_NE(log.Text().find("Out of space to reserve Attack Token Requests!"), std::string::npos);
}

TEST(aiTokenInvokeUnbound, StubsOnTheMainThreadAreFatal)
{
    // No invoke scope is open here, so the stub has no pipe to write to. The death test runs the
    // call in a child process, and the test program survives the abort.
    EXPECT_DEATH(aiTokenInvoke::ReleaseAttackToken(1, 2),
                 "Tried to call aiTokenSystem via Invoke - main thread must call aiTokenSystem's methods directly");
}

// ---------------------------------------------------------------------------
// The "TokenSystem" database object.

class aiTokenSystemDatabase : public tdbFixture
{
};

TEST_F(aiTokenSystemDatabase, TheDemoObjectBecomesTheSingletonWithItsValues)
{
    // The data directory is found through the environment, so the test fails at the assert when
    // TW_SOURCE_DIR is not set.
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // The directory's objects are read into a folder named "global", which gives them the path
    // looked up below.
    dbFolder* global = root->CreateFolderPath("global");
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, global, (std::string(source) + "/data/databases/global").c_str(),
                                                false));
    dbNamedObject* object = objects->FindObjectByPath("global/ai/TokenSystem");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetObjectType(), aiTokenSystem::GetStaticObjectType());
    aiTokenSystem* system = aiTokenSystem::GetInstance();
    // Loading the object is what fills the singleton: the instance and the object found by path
    // are one and the same, not a copy.
    ASSERT_EQ(static_cast<dbNamedObject*>(system), object);
    EXPECT_EQ(system->ToTargetWeight, 1.5f);
    EXPECT_EQ(system->MinTokenRange, 150.0f);
    EXPECT_EQ(system->MaxTokenRange, 1200.0f);
    EXPECT_EQ(system->TokenRestrictedWeight, 4.0f);
    // Fields the object leaves out keep their defaults; the object goes with the database.
    objects->Clear();
    // The system pointer from the first load is dead from here on and is fetched again after the
    // second.
    EXPECT_EQ(aiTokenSystem::GetInstance(), nullptr);
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(types, root,
                                                 "<dbFolder name=\"global\"><dbFolder name=\"ai\">"
                                                 "<dbNamedObject name=\"TokenSystem\" type=\"aiTokenSystem\">"
                                                 "<dbAttribute name=\"RangeWeight\" value=\"2.5\" />"
                                                 "</dbNamedObject></dbFolder></dbFolder>"));
    system = aiTokenSystem::GetInstance();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->RangeWeight, 2.5f);
    // The first object had set 1200. Getting 1000 shows that the new object starts from the
    // defaults and takes over nothing from the old one.
    EXPECT_EQ(system->MaxTokenRange, 1000.0f);
    objects->Clear();
    EXPECT_EQ(aiTokenSystem::GetInstance(), nullptr);
}
