/*
 * Runs movie commands against an operand that writes calls down as text, then compares the text
 * with expected lines. A test reads or builds commands and passes the operand to their Accept; a
 * command calls the matching operation back, and RecordingOperand appends one string to m_calls,
 * so order is checked along with arguments. Other tests use qlnFrameCounter as the context, to
 * count frames and to fill and run the action queue. The queue test shares g_ran and g_errors with
 * plain callback functions and has to clear them first.
 */
#include "QLN_MovieTestSupport.h"

#include <cstdio>

#include "Scripting/PDR_Operand.h"
#include "UI/Core/QLN_Debug.h"

namespace
{
using namespace qlnMovieTest;

// Puts a placement into one string so that a mismatch shows all the printed values at once. The
// expected texts rely on %g dropping trailing zeros: 1.0 prints as 1 and 1.75 as 1.75. Colours
// keep their leading zeros, so 0x01020304 gives 01020304.
std::string Placement(const qlnRenderParameters& p)
{
    char text[160];
    std::snprintf(text, sizeof(text), "m%dc%d t(%g,%g) s(%g,%g) r(%g,%g) a%g x%08X+%08X", p.m_hasMatrix,
                  p.m_hasColourTransform, double(p.m_translateX), double(p.m_translateY), double(p.m_scaleX),
                  double(p.m_scaleY), double(p.m_rotateSkew0), double(p.m_rotateSkew1), double(p.m_aspect),
                  unsigned(p.m_colourMultiply), unsigned(p.m_colourAdd));
    return text;
}

// Keeps a null pointer apart from an empty text: null prints as a bare word, an empty name as two
// quotes.
std::string Name(const char* name) { return name == nullptr ? "null" : std::string("\"") + name + "\""; }

// Writes each operation it receives as one line. Replace and clip operations are left to the
// base where a case checks the defaults.
class RecordingOperand : public qlnOperand
{
public:
    explicit RecordingOperand(bool ownReplace) : m_ownReplace(ownReplace) {}
    qlnAnimation* GetAnimation() override { return nullptr; }
    void PlaceShape(uint32_t id, uint32_t depth, const qlnRenderParameters& p, const char* name) override
    {
        Add("place " + std::to_string(id) + " @" + std::to_string(depth) + " " + Placement(p) + " " + Name(name));
    }
    void PlaceClipShape(uint32_t id, uint32_t depth, uint32_t clip, const qlnRenderParameters& p,
                        const char* name) override
    {
        Add("placeclip " + std::to_string(id) + " @" + std::to_string(depth) + " clip" + std::to_string(clip) + " " +
            Placement(p) + " " + Name(name));
    }
    void ReplaceShape(uint32_t id, uint32_t depth, bool take, const qlnRenderParameters& p, const char* name) override
    {
        // The base version is named explicitly so that the call does not come back here. Whatever
        // it then calls on this object is what reaches m_calls.
        if (!m_ownReplace)
            return qlnOperand::ReplaceShape(id, depth, take, p, name);
        Add("replace " + std::to_string(id) + " @" + std::to_string(depth) + " take" + std::to_string(take) + " " +
            Placement(p) + " " + Name(name));
    }
    void ReplaceClipShape(uint32_t id, uint32_t depth, uint32_t clip, bool take, const qlnRenderParameters& p,
                          const char* name) override
    {
        if (!m_ownReplace)
            return qlnOperand::ReplaceClipShape(id, depth, clip, take, p, name);
        Add("replaceclip " + std::to_string(id) + " @" + std::to_string(depth) + " clip" + std::to_string(clip) +
            " take" + std::to_string(take) + " " + Placement(p) + " " + Name(name));
    }
    void MoveShape(uint32_t depth, const qlnRenderParameters& p) override
    {
        Add("move @" + std::to_string(depth) + " " + Placement(p));
    }
    void RemoveShape(uint32_t depth) override { Add("remove @" + std::to_string(depth)); }
    void ShowFrame() override { Add("showframe"); }
    void End() override { Add("end"); }
    void SetBackgroundColor(uint32_t colour) override
    {
        char text[32];
        std::snprintf(text, sizeof(text), "background %08X", unsigned(colour));
        Add(text);
    }
    void SetFrameLabel(const char* label) override { Add("label " + Name(label)); }
    void GetThis(pdrOperand& out) override { out = pdrOperand(); }

    // Holds the calls in the order they came; the tests compare it whole, so a missing, extra or
    // reordered call fails.
    std::vector<std::string> m_calls;

private:
    void Add(const std::string& call) { m_calls.push_back(call); }
    bool m_ownReplace;
};

class UIFrameCommands : public ::testing::Test
{
protected:
    void SetUp() override { RegisterKinds(); }
};

// Every command of the commands test movie, in its versions, against the calls it makes.
TEST_F(UIFrameCommands, EachCommandCallsItsOperation)
{
    qlnAnimation animation;
    // Must exist before Read, so that its text can explain a failed read.
    LogCapture log;
    ASSERT_TRUE(Read(DataMovie("test/commands"), animation)) << log.All();
    const std::string identity = "m0c0 t(0,0) s(1,1) r(0,0) a1 xFFFFFFFF+00000000";
    const std::vector<std::string> expected = {
        "place 3 @1 m1c0 t(1.5,-2) s(2,0.5) r(0.25,-0.25) a1.75 xFFFFFFFF+00000000 \"alpha\"",
        "placeclip 4 @2 clip9 m0c1 t(0,0) s(1,1) r(0,0) a1 x80808080+01020304 \"mask\"",
        // Version 2: no clip depth, the flags are read.
        "place 5 @3 m0c1 t(0,0) s(1,1) r(0,0) a1 xFFFFFFFF+00000000 null",
        // Version 1: both placement flags 1.
        "place 6 @4 m1c1 t(10,0) s(1,1) r(0,0) a1 xFFFFFFFF+00000000 null",
        "replace 8 @1 take0 m1c0 t(3,0) s(1,1) r(0,0) a1 xFFFFFFFF+00000000 \"beta\"",
        // Version 3: no take-placement byte, taken as 1.
        "replace 8 @1 take1 m1c0 t(0,4) s(1,1) r(0,0) a1 xFFFFFFFF+00000000 null",
        "replaceclip 9 @2 clip5 take1 " + identity + " \"clip\"",
        "move @1 m1c0 t(7,8) s(1,1) r(0,0) a1 xFFFFFFFF+00000000",
        "move @2 m1c1 t(0,0) s(3,1) r(0,0) a1 xFFFFFFFF+00000000",
        "remove @3",
        "background 102030FF",
        "label \"start\"",
        "label \"\"",
        "showframe",
        // qlnCommand itself calls nothing.
        "end",
        "showframe",
        "showframe",
    };
    RecordingOperand operand(true);
    // One operand takes the whole list, so a command that calls nothing shows only as the absence
    // of a line between its neighbours.
    for (const qlnCommand* command : animation.m_commands)
        command->Accept(operand);
    EXPECT_EQ(operand.m_calls, expected);
    EXPECT_EQ(log.Count(k_outOfDate), 4);
    // Must agree with the three showframe lines expected above.
    EXPECT_EQ(qlnCountFrames(animation.m_commands), 3u);
}

// Without their own replace operations an executor places: replace passes on everything but
// the take-placement flag.
TEST_F(UIFrameCommands, ReplaceDefaultsToPlace)
{
    qlnReplaceShape replace;
    replace.m_characterId = 4;
    replace.m_depth = 2;
    // Cannot show in the expected text, as the place operations have no parameter for it.
    replace.m_takePlacement = false;
    replace.m_name = "r";
    qlnReplaceShape clipped;
    clipped.m_characterId = 5;
    clipped.m_depth = 3;
    // Selects the clip operation, so m_clipDepth 7 arrives as clip7. The first record leaves this
    // flag alone and arrives as a plain place.
    clipped.m_hasClipDepth = true;
    clipped.m_clipDepth = 7;
    RecordingOperand operand(false);
    replace.Accept(operand);
    clipped.Accept(operand);
    const std::string identity = "m0c0 t(0,0) s(1,1) r(0,0) a1 xFFFFFFFF+00000000";
    EXPECT_EQ(operand.m_calls,
              (std::vector<std::string>{"place 4 @2 " + identity + " \"r\"", "placeclip 5 @3 clip7 " + identity + " null"}));
}

TEST_F(UIFrameCommands, FrameCounterCountsShowFrames)
{
    // Other commands stand between the show-frame ones, so counting entries would give 7 instead
    // of 3.
    std::vector<qlnCommand*> commands = {new qlnShowFrame, new qlnPlaceShape, new qlnShowFrame, new qlnEnd,
                                         new qlnSetFrameLabel, new qlnShowFrame, new qlnRemoveShape};
    EXPECT_EQ(qlnCountFrames(commands), 3u);
    qlnFrameCounter counter;
    // Starts as an integer so that the null type checked afterwards can only come from GetThis
    // writing to it.
    pdrOperand self(int32_t(5));
    counter.GetThis(self);
    EXPECT_EQ(self.GetType(), pdrType_Null);
    EXPECT_EQ(counter.GetAnimation(), nullptr);
    // The commands were made with new, and nothing else in this test releases them.
    qlnDestroyCommandList(commands);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(qlnCountFrames(commands), 0u);
}

// Filled by RunAction and Capture, which are passed by address and have no object to store into.
// Both lists outlive a test, so a repeated run in one process would see old entries if they were
// not cleared.
std::vector<std::string> g_ran;
std::vector<std::string> g_errors;
void Capture(const char* text) { g_errors.push_back(text); }
// The number travels in the pointer's value, and data is never dereferenced. An exclamation mark
// means the context has no animation: value 5 then gives "5!".
void RunAction(qlnOperand& context, void* data)
{
    g_ran.push_back(std::to_string(reinterpret_cast<uintptr_t>(data)) + (context.GetAnimation() ? "" : "!"));
}

// 32 actions queue; the 33rd is reported and lost; running keeps the queue.
TEST_F(UIFrameCommands, ActionQueueHoldsThirtyTwo)
{
    g_ran.clear();
    g_errors.clear();
    // The former output function is put back before the ASSERT_EQ below, which can leave the test
    // early, so Capture does not stay installed.
    const qlnDebugOutputFunction previous = qlnSetDebugOutput(&Capture);
    qlnFrameCounter context;
    for (uintptr_t i = 0; i < 32; ++i)
        EXPECT_EQ(context.AddAction(&RunAction, reinterpret_cast<void*>(i)), int32_t(i));
    // 99 differs from the queued values 0 to 31, so this action would be recognisable if it ran.
    EXPECT_EQ(context.AddAction(&RunAction, reinterpret_cast<void*>(99)), -1);
    qlnSetDebugOutput(previous);
    EXPECT_EQ(g_errors, (std::vector<std::string>{"ERROR : Too many actions in a single context.\n"}));
    EXPECT_EQ(context.GetActionCount(), 32u);
    context.PerformActions();
    // Stops the test on a wrong size, because front() and back() need a non-empty vector. The two
    // ends then show that actions run in the order they were added.
    ASSERT_EQ(g_ran.size(), 32u);
    EXPECT_EQ(g_ran.front(), "0!");
    EXPECT_EQ(g_ran.back(), "31!");
    context.PerformActions();
    EXPECT_EQ(g_ran.size(), 64u);
}
}  // namespace
