/*
 * Feeds hand-built SWF action records to the translator and compares the code that comes out,
 * mostly as a readable listing and sometimes as raw bytes, along with the error messages. Small
 * builders make the byte streams, and the fixture redirects the debug output into a shared list
 * that is cleared between cases. Most tests translate a whole stream, where branch targets are
 * known and instructions can be joined, folded or given a head. A few drive qlnActionTranslator
 * record by record, where no targets are known and such rewriting must not happen.
 */
#include "UI/Core/QLN_ActionTranslator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "UI/Core/QLN_Debug.h"
#include "UI/Core/QLN_Language.h"

namespace uiActionTranslatorTest
{
using Bytes = std::vector<uint8_t>;

// Global because the debug hook is a plain function pointer and can carry no state. A test that
// loops over cases and expects messages has to clear it for each case.
std::vector<std::string> g_errors;
void Capture(const char* text) { g_errors.push_back(text); }

// Action records as the SWF stream holds them.
Bytes Cat(std::initializer_list<Bytes> pieces)
{
    Bytes out;
    for (const Bytes& piece : pieces)
        out.insert(out.end(), piece.begin(), piece.end());
    return out;
}
// Low byte first: 258 becomes 2, 1.
Bytes U16(uint16_t value) { return {uint8_t(value), uint8_t(value >> 8)}; }
// Negative offsets go through two's complement: -6 becomes 0xFFFA, stored as FA FF.
Bytes I16(int16_t value) { return U16(uint16_t(value)); }
// Copies the bytes in the host's own order, which agrees with U16 on a little-endian machine.
Bytes I32(int32_t value)
{
    Bytes out(4);
    std::memcpy(out.data(), &value, 4);
    return out;
}
Bytes F32(float value)
{
    Bytes out(4);
    std::memcpy(out.data(), &value, 4);
    return out;
}
Bytes F64(double value)
{
    Bytes out(8);
    std::memcpy(out.data(), &value, 8);
    return out;
}
// The text carries no length, just a closing 0, so "hi" takes three bytes.
Bytes Str(const std::string& text)
{
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}
// Codes below 0x80 are a single byte, and data given with them is dropped. From 0x80 on, a 16-bit
// length follows the code, so a branch record is 1 + 2 + 2 = 5 bytes; the branch offsets in the
// tests are counted with these sizes.
Bytes Rec(uint8_t code, const Bytes& data = {})
{
    if (code < 0x80)
        return {code};
    return Cat({{code}, U16(uint16_t(data.size())), data});
}
// A push record holds a type byte before each value; 6 marks a double, which makes this record 3 +
// 1 + 8 = 12 bytes.
Bytes PushDouble(double value) { return Rec(0x96, Cat({{6}, F64(value)})); }

// The listing of the code, instructions joined by "|".
std::string Listing(const Bytes& code)
{
    static const qlnLanguage language;
    const std::vector<std::string> lines = language.ListProgram(code.data(), uint32_t(code.size()));
    std::string text;
    for (size_t i = 2; i < lines.size(); ++i)
        text += (i > 2 ? "|" : "") + lines[i].substr(lines[i].find('\t') + 1);
    return text;
}

class UIActionTranslator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_errors.clear();
        // The hook in place before is kept and put back in TearDown, so other tests do not write
        // into g_errors.
        m_previous = qlnSetDebugOutput(&Capture);
    }
    void TearDown() override { qlnSetDebugOutput(m_previous); }

    qlnDebugOutputFunction m_previous = nullptr;
};

// The numbers in a listing are offsets into the output, not the stream. The push cases bracket the
// whole doubles that turn into integers: 0 and 2147483647 do, while -1 and 2147483648 stay
// doubles. Frames are listed one higher than stored (9 gives 10). Registers are listed one lower
// in a push or a store, but as stored among a function's parameters.
TEST_F(UIActionTranslator, Streams)
{
    struct Case
    {
        const char* what;
        Bytes stream;
        // The listing, or (when empty) the bytes.
        std::string listing;
        // Used when the listing is empty. If both are empty, the translation is expected to fail.
        Bytes code;
        // Not limited to failures: an unsupported action or an unknown push type is reported and
        // skipped, yet the translation succeeds and the records after it are still read.
        std::vector<std::string> errors;
    };
    // The offset that follows is a position in the stream. It is the start of the record at fault
    // or, for a target that never comes, the target itself: "branch never reached" is a 5-byte
    // record with offset 100, hence 105, and "function end past the stream" is 9 + 4 = 13.
    const std::string failed = "ERROR : Action translation failed at action offset ";
    // Branch offsets count from the end of the branch record. In "jump back to the first record"
    // the stop takes 1 byte and the jump 5, so -6 leads from 6 to 0. In the output a jump takes 3
    // bytes, hence "JUMP 4" for a jump over one PLAY. The number after a function's name is the
    // offset of its body's END: for "f" the definition takes 7 bytes, so 7. A branch past a body
    // lands on that END, 11, and not on the PLAY at 12.
    const Case cases[] = {
        {"push 3.0", PushDouble(3.0), "PUSH SINTEGER 3|END", {}, {}},
        {"push 0.0", PushDouble(0.0), "PUSH SINTEGER 0|END", {}, {}},
        {"push -1.0", PushDouble(-1.0), "PUSH DOUBLE -1.000000|END", {}, {}},
        {"push 2.5", PushDouble(2.5), "PUSH DOUBLE 2.500000|END", {}, {}},
        {"push 2147483647", PushDouble(2147483647.0), "PUSH SINTEGER 2147483647|END", {}, {}},
        {"push 2147483648", PushDouble(2147483648.0), "PUSH DOUBLE 2147483648.000000|END", {}, {}},
        {"push 4294967295", PushDouble(4294967295.0), "PUSH DOUBLE 4294967295.000000|END", {}, {}},
        {"push values", Rec(0x96, Cat({{0, 'h', 'i', 0, 1}, F32(1.5f), {4, 3, 7}, I32(-7), {8, 5}})),
         "PUSH STRING hi|PUSH SINGLE 1.500000|PUSH REGISTER 2|PUSH SINTEGER -7|PUSH CONSTANT 5|END", {}, {}},
        {"push null and boolean", Rec(0x96, {2, 5, 1}), "", {2, 0, 2, 1, 1, 0}, {}},
        {"push undefined ends the record", Cat({Rec(0x96, Cat({Str(""), Str("a"), {3}, {0}, Str("b")})), Rec(0x07)}),
         "", Cat({{2, 8}, Str("a"), {18, 0}}), {"ERROR : Unrecognised Push type.\n\n"}},
        {"push type 9", Cat({Rec(0x96, {9, 0, 'b', 0}), Rec(0x06)}), "PLAY|END", {}, {"ERROR : Unrecognised Push type.\n\n"}},
        {"goto frame 0", Rec(0x81, U16(0)), "GOTOFRAME 1|END", {}, {}},
        {"goto frame 9", Rec(0x81, U16(9)), "GOTOFRAME 10|END", {}, {}},
        {"store register", Rec(0x87, {1}), "STORETOREGISTER 0|END", {}, {}},
        {"goto label", Rec(0x8C, Str("menu")), "GOTOLABEL menu|END", {}, {}},
        {"goto frame 2 play bias", Rec(0x9F, {3, 2, 0}), "GOTOFRAMESTACKBASED PLAY 2|END", {}, {}},
        {"goto frame 2 stop", Rec(0x9F, {0}), "GOTOFRAMESTACKBASED STOP|END", {}, {}},
        {"goto frame 2 play", Rec(0x9F, {1}), "GOTOFRAMESTACKBASED PLAY|END", {}, {}},
        {"jump 0", Cat({Rec(0x99, I16(0)), Rec(0x07)}), "JUMP 3|STOP|END", {}, {}},
        {"jump back to the first record", Cat({Rec(0x07), Rec(0x99, I16(-6))}), "STOP|JUMP 0|END", {}, {}},
        {"jump forward", Cat({Rec(0x99, I16(1)), Rec(0x06), Rec(0x07)}), "JUMP 4|PLAY|STOP|END", {}, {}},
        {"if to the stream end", Cat({Rec(0x9D, I16(1)), Rec(0x06)}), "JUMPIF 4|PLAY|END", {}, {}},
        {"jump to the end flag", Cat({Rec(0x99, I16(1)), Rec(0x06), {0}, Rec(0x07)}), "JUMP 4|PLAY|END", {}, {}},
        {"empty function", Rec(0x9B, Cat({Str("f"), U16(0), U16(0)})), "DEFINEFUNCTION f 7 0|END|END", {}, {}},
        {"function", Cat({Rec(0x9B, Cat({Str("add"), U16(2), Str("a"), Str("b"), U16(1)})), Rec(0x47), Rec(0x07)}),
         "DEFINEFUNCTION add 16 2 0 0 a b|ADD|END|STOP|END", {}, {}},
        {"function 2", Cat({Rec(0x8E, Cat({Str("g"), U16(2), {3}, U16(0x2A), {1}, Str("a"), {0}, Str("b"), U16(1)})),
                            Rec(0x3E)}),
         "DEFINEFUNCTION g 14 2 1 0 a b|RETURN|END|END", {}, {}},
        {"functions ending together", Cat({Rec(0x9B, Cat({Str("o"), U16(0), U16(9)})),
                                           Rec(0x9B, Cat({Str("i"), U16(0), U16(0)})), Rec(0x07)}),
         "DEFINEFUNCTION o 15 0|DEFINEFUNCTION i 14 0|END|END|STOP|END", {}, {}},
        {"branch past a body lands on its end", Cat({Rec(0x99, I16(10)), Rec(0x9B, Cat({Str("f"), U16(0), U16(1)})),
                                                     Rec(0x07), Rec(0x06)}),
         "JUMP 11|DEFINEFUNCTION f 11 0|STOP|END|PLAY|END", {}, {}},
        {"decrement", Cat({Rec(0x51), Rec(0x07)}), "STOP|END", {},
         {"ERROR : Action code '0x51' (Decrement) not supported by Quillane.\n"}},
        {"unknown", Rec(0xFF, {1, 2}), "END", {}, {"ERROR : Action code '0xff' (Unknown) not supported by Quillane.\n"}},
        {"below 0x04", Rec(0x02), "END", {}, {"ERROR : Action code '0x02' (Unknown) not supported by Quillane.\n"}},
        {"equals", Rec(0x0E), "END", {}, {"ERROR : Action code '0x0e' (Equals) not supported by Quillane.\n"}},
        {"set target", Rec(0x8B, Str("x")), "END", {}, {"ERROR : Action code '0x8b' (SetTarget) not supported by Quillane.\n"}},
        // Failures: nothing is kept.
        {"branch never reached", Rec(0x99, I16(100)), "", {},
         {failed + "105: a branch or function end leads to a record that never comes.\n"}},
        {"branch inside a record", Cat({Rec(0x07), Rec(0x99, I16(-4)), Rec(0x06)}), "", {},
         {failed + "2: a branch or function end leads to a record that never comes.\n"}},
        {"function end past the stream", Rec(0x9B, Cat({Str("f"), U16(0), U16(4)})), "", {},
         {failed + "13: a branch or function end leads to a record that never comes.\n"}},
        {"branch before the stream", Cat({Rec(0x07), Rec(0x99, I16(-10))}), "", {},
         {failed + "1: a branch leads before the first record.\n"}},
        {"short double", Rec(0x96, {6, 0, 0, 0}), "", {}, {failed + "0: the record is shorter than its fields.\n"}},
        {"string without its 0", Cat({Rec(0x07), Rec(0x8C, {'a', 'b'})}), "", {},
         {failed + "1: the record is shorter than its fields.\n"}},
        {"short function", Rec(0x9B, Cat({Str("f"), U16(3), Str("a")})), "", {},
         {failed + "0: the record is shorter than its fields.\n"}},
        {"short frame", Rec(0x81, {1}), "", {}, {failed + "0: the record is shorter than its fields.\n"}},
        {"short bias", Rec(0x9F, {2, 1}), "", {}, {failed + "0: the record is shorter than its fields.\n"}},
        {"record past the stream", {0x07, 0x96, 10, 0, 1}, "", {},
         {failed + "1: the record runs past the stream's end.\n"}},
        {"header past the stream", {0x96, 1}, "", {}, {failed + "0: the record runs past the stream's end.\n"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_errors.clear();
        Bytes code;
        const bool ok = qlnTranslateActionStream(c.stream.data(), uint32_t(c.stream.size()), code);
        // Failure has no field of its own in the table, so a case that expects success must give a
        // listing or bytes.
        const bool fails = c.listing.empty() && c.code.empty();
        EXPECT_EQ(ok, !fails);
        if (!c.listing.empty())
            EXPECT_EQ(Listing(code), c.listing);
        else
            EXPECT_EQ(code, c.code);
        // Compares the whole list, so an extra, missing or reordered message fails the case too.
        EXPECT_EQ(g_errors, c.errors);
    }
}

TEST_F(UIActionTranslator, FixedActions)
{
    struct Case
    {
        uint8_t code;
        // Without the closing END, which the check below adds. One action may give several
        // instructions: 0x49 becomes COMPARE and NOT.
        const char* listing;
    };
    const Case cases[] = {
        {0x04, "NEXTFRAME"}, {0x05, "PREVIOUSFRAME"}, {0x06, "PLAY"},   {0x07, "STOP"},
        {0x0A, "ADD"},       {0x47, "ADD"},           {0x0B, "SUBTRACT"}, {0x0C, "MULTIPLY"},
        {0x0D, "DIVIDE"},    {0x10, "AND"},           {0x11, "OR"},     {0x12, "NOT"},
        {0x17, "POP"},       {0x1C, "LOAD"},          {0x1D, "STORE"},  {0x26, "TRACE"},
        {0x3C, "DEFINELOCAL"}, {0x3D, "CALLFUNCTION"}, {0x3E, "RETURN"},
        {0x48, "LESS"},      {0x49, "COMPARE|NOT"},   {0x4B, "TOSTRING"},
        {0x4C, "DUPLICATE"}, {0x4E, "LOADMEMBER"},    {0x4F, "SETMEMBER"}, {0x50, "INCREMENT"},
        {0x52, "CALLMETHOD"}, {0x67, "GREATER"},
    };
    // Codes that need operands; the bare record built below would be too short for them. They are
    // covered by the other tests.
    const uint8_t withData[] = {0x81, 0x87, 0x88, 0x8C, 0x8E, 0x96, 0x99, 0x9B, 0x9D, 0x9F};
    // Starts at 1 because a 0 byte is the end flag of a stream, not an action.
    for (uint32_t code = 1; code < 256; ++code)
    {
        SCOPED_TRACE(code);
        if (std::find(std::begin(withData), std::end(withData), code) != std::end(withData))
            continue;
        g_errors.clear();
        // From 0x80 on this is a header with length 0, below that a single byte.
        const Bytes stream = Rec(uint8_t(code));
        Bytes out;
        ASSERT_TRUE(qlnTranslateActionStream(stream.data(), uint32_t(stream.size()), out));
        // Stays null for a code that is not in the table, which must then be reported as
        // unsupported.
        const Case* row = nullptr;
        for (const Case& c : cases)
            if (c.code == code)
                row = &c;
        if (row != nullptr)
        {
            EXPECT_EQ(Listing(out), std::string(row->listing) + "|END");
            EXPECT_TRUE(g_errors.empty());
        }
        else
        {
            // An unsupported action adds no code, so only the END byte, 0, is left.
            EXPECT_EQ(out, Bytes{0});
            ASSERT_EQ(g_errors.size(), 1u);
            // Looks for the action's name alone; the full wording is compared in the Streams test.
            EXPECT_NE(g_errors[0].find(qlnActionCodeName(uint8_t(code))), std::string::npos) << g_errors[0];
        }
    }
}

// 130 constants: the pool is cleared, then batches of 64, 64 and 2, each pushed last first and
// followed by its count and the add.
TEST_F(UIActionTranslator, ConstantPoolInBatches)
{
    // The record starts with a 16-bit count, followed by that many texts.
    Bytes data = U16(130);
    for (int i = 0; i < 130; ++i)
    {
        const Bytes text = Str("c" + std::to_string(i));
        data.insert(data.end(), text.begin(), text.end());
    }
    const Bytes stream = Rec(0x88, data);
    Bytes code;
    ASSERT_TRUE(qlnTranslateActionStream(stream.data(), uint32_t(stream.size()), code));
    std::string expected = "CLEARCONSTANTPOOL";
    for (int first : {0, 64, 128})
    {
        const int batch = std::min(64, 130 - first);
        // Counts down, as in the last batch, where c129 is pushed before c128.
        for (int i = first + batch - 1; i >= first; --i)
            expected += "|PUSH STRING c" + std::to_string(i);
        expected += "|PUSH INTEGER " + std::to_string(batch) + "|ADDTOCONSTANTPOOL";
    }
    EXPECT_EQ(Listing(code), expected + "|END");
    EXPECT_TRUE(g_errors.empty());

    // An empty pool only clears.
    const Bytes empty = Rec(0x88, U16(0));
    // code still holds the long result from above; the short listing shows that it is replaced and
    // not appended to.
    ASSERT_TRUE(qlnTranslateActionStream(empty.data(), uint32_t(empty.size()), code));
    EXPECT_EQ(Listing(code), "CLEARCONSTANTPOOL|END");
}

// A GetVariable right after the push of a pool entry loads in one instruction, unless a branch
// of the stream lands on it (the push would then be skipped) or something else came between.
TEST_F(UIActionTranslator, PoolEntryLoadsJoinWhereNoBranchLands)
{
    // Type 8 with a one-byte pool index, in a record of 5 bytes. The branch offsets below are
    // counted from that size.
    const Bytes pushEntry2 = Rec(0x96, {8, 2});
    const Bytes getVariable = Rec(0x1C);
    struct Case
    {
        const char* name;
        Bytes stream;
        // True when the push and the load, or in the second table the NOT and the If, must come
        // out as one instruction.
        bool joined;
    };
    // In the backward cases the push takes bytes 0 to 4, the load is at 5 and the jump ends at 11,
    // so -6 lands on the load and -11 on the push. In the forward case the If ends at 10 and +5
    // skips the second push. A function that ends between the two separates them as a branch
    // would, since the load is no longer in its body.
    const Case cases[] = {
        {"an entry then the load", Cat({pushEntry2, getVariable}), true},
        {"two entries in one record", Cat({Rec(0x96, {8, 1, 8, 2}), getVariable}), true},
        {"a text", Cat({Rec(0x96, Cat({{0}, Str("s")})), getVariable}), false},
        {"an integer after the entry", Cat({Rec(0x96, Cat({{8, 2, 7}, I32(1)})), getVariable}), false},
        {"a forward branch to the load",
         Cat({Rec(0x96, {8, 1}), Rec(0x9D, I16(5)), pushEntry2, getVariable}), false},
        {"a backward branch to the load", Cat({pushEntry2, getVariable, Rec(0x99, I16(-6))}), false},
        {"a branch to the push", Cat({pushEntry2, getVariable, Rec(0x99, I16(-11))}), true},
        {"a function ending between",
         Cat({Rec(0x9B, Cat({Str("f"), U16(0), U16(5)})), pushEntry2, getVariable}), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes code;
        ASSERT_TRUE(qlnTranslateActionStream(c.stream.data(), uint32_t(c.stream.size()), code));
        const std::string listing = Listing(code);
        // With two entries in one record only the last, entry 2, may join; entry 1 stays an
        // ordinary push.
        EXPECT_EQ(listing.find("LOADCONSTANT 2") != std::string::npos, c.joined) << listing;
        // The added bar lets a LOAD at the very start match, and the bars on both sides keep
        // LOADCONSTANT from matching.
        EXPECT_EQ(("|" + listing).find("|LOAD|") != std::string::npos, !c.joined) << listing;
        EXPECT_TRUE(g_errors.empty());
    }

    // An If right after a NOT (NOT alone or ending Equals2) jumps in one instruction, on the same terms.
    const Case ifCases[] = {
        {"a not then the if", Cat({Rec(0x12), Rec(0x9D, I16(0))}), true},
        {"equals then the if", Cat({Rec(0x49), Rec(0x9D, I16(0))}), true},
        {"an integer then the if", Cat({Rec(0x96, Cat({{7}, I32(1)})), Rec(0x9D, I16(0))}), false},
        {"a branch to the if", Cat({Rec(0x99, I16(1)), Rec(0x12), Rec(0x9D, I16(0))}), false},
    };
    for (const Case& c : ifCases)
    {
        SCOPED_TRACE(c.name);
        Bytes code;
        ASSERT_TRUE(qlnTranslateActionStream(c.stream.data(), uint32_t(c.stream.size()), code));
        const std::string listing = Listing(code);
        EXPECT_EQ(listing.find("JUMPIFNOT") != std::string::npos, c.joined) << listing;
        // The space after JUMPIF keeps JUMPIFNOT from matching.
        EXPECT_EQ(listing.find("JUMPIF ") != std::string::npos, !c.joined) << listing;
    }

    // Records translated one by one know no branch targets: each keeps its instructions.
    uint8_t buffer[32];
    qlnActionTranslator translator;
    translator.Reset(buffer);
    uint8_t* cursor = buffer;
    const uint8_t entry[] = {8, 2};
    ASSERT_TRUE(translator.TranslateAction(0x96, entry, 2, cursor, buffer + sizeof(buffer)));
    ASSERT_TRUE(translator.TranslateAction(0x1C, nullptr, 0, cursor, buffer + sizeof(buffer)));
    // No END in the listing, because Finish was not called.
    EXPECT_EQ(Listing(Bytes(buffer, cursor)), "PUSH CONSTANT 2|LOAD");
}

// Writes stay inside the output: a record that does not fit fails the translation, writes
// nothing past the end, and later records write nothing.
TEST_F(UIActionTranslator, OutputIsBounded)
{
    uint8_t buffer[16];
    // A fill value to recognise any byte written beyond the end.
    std::memset(buffer, 0xEE, sizeof(buffer));
    qlnActionTranslator translator;
    translator.Reset(buffer);
    uint8_t* cursor = buffer;
    // The translator is told of 8 bytes out of 16, so the upper half shows whether it goes too
    // far.
    const uint8_t* end = buffer + 8;
    EXPECT_TRUE(translator.TranslateAction(0x07, nullptr, 0, cursor, end));
    const Bytes push = Cat({{0}, Str("hello")});
    // The stop has used one byte and seven are left. Pushing "hello" needs eight: two ahead of the
    // text, five letters and the closing 0.
    EXPECT_FALSE(translator.TranslateAction(0x96, push.data(), uint32_t(push.size()), cursor, end));
    EXPECT_TRUE(translator.HasFailed());
    // This one-byte stop would fit, but a failure is final until the translator is reset.
    EXPECT_FALSE(translator.TranslateAction(0x07, nullptr, 0, cursor, end));
    EXPECT_FALSE(translator.Finish());
    for (size_t i = 8; i < sizeof(buffer); ++i)
        EXPECT_EQ(buffer[i], 0xEE) << i;
    // Three calls fail and a single message appears. Offset 1 is where the push stands in the
    // stream, after the one-byte stop.
    EXPECT_EQ(g_errors, (std::vector<std::string>{
                            "ERROR : Action translation failed at action offset 1: the code does not fit its block.\n"}));

    // A stream whose closing END does not fit.
    g_errors.clear();
    const Bytes stream = Cat({Rec(0x07), Rec(0x07), Rec(0x07)});
    Bytes code;
    // The three stops fill the 3 bytes allowed, and the END would be the fourth.
    EXPECT_FALSE(qlnTranslateActionStream(stream.data(), uint32_t(stream.size()), code, 3));
    EXPECT_TRUE(code.empty());
    EXPECT_EQ(g_errors.size(), 1u);

    // A branch to code past 64 KB cannot be written in 16 bits.
    g_errors.clear();
    Bytes plays(70000, 0x06);
    const Bytes back = Rec(0x99, I16(-6));
    plays.insert(plays.end(), back.begin(), back.end());
    // The record starts at 70000 and ends at 70005, so -6 leads to 69999, above 65535. The limit
    // of 0x20000 bytes leaves room for all the code, so the 16-bit offset is what fails.
    EXPECT_FALSE(qlnTranslateActionStream(plays.data(), uint32_t(plays.size()), code, 0x20000));
    EXPECT_EQ(g_errors, (std::vector<std::string>{
                            "ERROR : Action translation failed at action offset 70000: a code offset does not fit 16 bits.\n"}));
}

TEST_F(UIActionTranslator, ActionNamesAndStrings)
{
    const std::pair<uint8_t, const char*> names[] = {
        {0x81, "GotoFrame"}, {0x04, "NextFrame"}, {0x96, "Push"},  {0x51, "Decrement"}, {0x2A, "Throw"},
        {0x8F, "Try"},       {0x9F, "GotoFrame2"}, {0x00, "Unknown"}, {0xFF, "Unknown"},  {0x70, "Unknown"},
    };
    for (const auto& name : names)
        EXPECT_STREQ(qlnActionCodeName(name.first), name.second) << int(name.first);

    // Holds "ab", an empty text and a 'c' without its closing 0. The reads move the cursor to 3
    // and then to 4; the last one fails and must leave it at 4.
    const Bytes data = {'a', 'b', 0, 0, 'c'};
    const uint8_t* cursor = data.data();
    const char* text = nullptr;
    ASSERT_TRUE(qlnReadActionString(cursor, data.data() + data.size(), text));
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(cursor, data.data() + 3);
    ASSERT_TRUE(qlnReadActionString(cursor, data.data() + data.size(), text));
    EXPECT_STREQ(text, "");
    EXPECT_EQ(cursor, data.data() + 4);
    EXPECT_FALSE(qlnReadActionString(cursor, data.data() + data.size(), text));
    EXPECT_EQ(cursor, data.data() + 4);
}
}  // namespace

namespace uiActionTranslatorTest
{
// Sequences on locals get their heads where no branch enters them after their start (a branch
// to the start lands on the head); the branches around them still lead to the same instructions.
TEST_F(UIActionTranslator, HeadsOfLocalSequences)
{
    // Entry 0 is "sum" and entry 1 is "i"; the pushes below name them by index.
    const Bytes pool = Rec(0x88, Cat({U16(2), Str("sum"), Str("i")}));
    const Bytes sum = Rec(0x96, {8, 0});
    const Bytes i = Rec(0x96, {8, 1});
    const Bytes get = Rec(0x1C);
    const Bytes set = Rec(0x1D);
    const Bytes fifty = Rec(0x96, Cat({{7}, I32(50)}));
    // for (i = 0; i < 50; i++) sum = sum + i;
    const Bytes test = Cat({i, get, fifty, Rec(0x48), Rec(0x12)});
    // The first push names the variable that the store at the end writes; the other two are loaded
    // and added. The record sizes are 5, 5, 1, 5, 1, 1, 1, which the branch offsets below add up.
    const Bytes add = Cat({sum, sum, get, i, get, Rec(0x47), set});
    const Bytes increment = Cat({i, i, get, Rec(0x50), set});
    const Bytes body = Cat({add, increment});
    // The If skips the body and the closing jump: 32 + 5 = 37. The closing jump goes back over
    // itself, the body, the If and the test, 5 + 32 + 5 + 16 = 58 bytes, so it lands on the test
    // and the pool is filled once. In the output that is offset 18, the head of the test.
    const Bytes loop = Cat({pool, test, Rec(0x9D, I16(int16_t(body.size() + 5))), body,
                            Rec(0x99, I16(int16_t(-int32_t(test.size() + 5 + body.size() + 5))))});
    const std::string poolCode = "CLEARCONSTANTPOOL|PUSH STRING i|PUSH STRING sum|PUSH INTEGER 2|ADDTOCONSTANTPOOL|";
    // A jump over the first records of the sequence to the one the offset names (from the stream's start).
    const auto into = [](const Bytes& sequence, size_t offset) {
        // The jump is the first record and its offset counts from its own end, so 0 is the start
        // of the sequence.
        return Cat({Rec(0x99, I16(int16_t(offset))), sequence});
    };
    struct Case
    {
        const char* name;
        Bytes stream;
        std::string listing;
    };
    // A branch into the middle costs the sequence its head, but the pairs inside still join, and
    // the target moves with them. For the add, 5 + 5 + 1 + 5 + 1 = 17 bytes are skipped in the
    // stream; in the output the ADD stands at 3 + 3 + 2 + 2 = 10. A subtraction, or a comparison
    // with a text, gets no head at all.
    const Case cases[] = {
        {"the loop", loop,
         poolCode + "LOCALTEST|LOADCONSTANT 1|PUSH SINTEGER 50|LESS|JUMPIFNOT 52|"
                    "LOCALADD|PUSH CONSTANT 0|LOADCONSTANT 0|LOADCONSTANT 1|ADD|STORE|"
                    "LOCALINCREMENT|PUSH CONSTANT 1|LOADCONSTANT 1|INCREMENT|STORE|JUMP 18|END"},
        {"a branch to the start", into(add, 0), "JUMP 3|LOCALADD|PUSH CONSTANT 0|LOADCONSTANT 0|LOADCONSTANT 1|ADD|STORE|END"},
        {"a branch to the add", into(add, 5 + 5 + 1 + 5 + 1),
         "JUMP 10|PUSH CONSTANT 0|LOADCONSTANT 0|LOADCONSTANT 1|ADD|STORE|END"},
        {"a branch to the store", into(increment, 5 + 5 + 1 + 1),
         "JUMP 9|PUSH CONSTANT 1|LOADCONSTANT 1|INCREMENT|STORE|END"},
        {"a branch to the bound", into(Cat({test, Rec(0x9D, I16(0))}), 5 + 1),
         "JUMP 5|LOADCONSTANT 1|PUSH SINTEGER 50|LESS|JUMPIFNOT 15|END"},
        {"a subtraction", Cat({sum, sum, get, i, get, Rec(0x0B), set}),
         "PUSH CONSTANT 0|LOADCONSTANT 0|LOADCONSTANT 1|SUBTRACT|STORE|END"},
        {"a text bound", Cat({i, get, Rec(0x96, Cat({{0}, Str("50")})), Rec(0x48), Rec(0x12), Rec(0x9D, I16(0))}),
         "LOADCONSTANT 1|PUSH STRING 50|LESS|JUMPIFNOT 11|END"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes code;
        ASSERT_TRUE(qlnTranslateActionStream(c.stream.data(), uint32_t(c.stream.size()), code));
        EXPECT_EQ(Listing(code), c.listing);
        EXPECT_TRUE(g_errors.empty());
    }

    // Records translated one by one know no branch targets: no heads.
    uint8_t buffer[64];
    qlnActionTranslator translator;
    translator.Reset(buffer);
    uint8_t* cursor = buffer;
    // Walks the records the way Rec wrote them: one byte of header below 0x80, three from there on
    // with the length low byte first.
    for (size_t at = 0; at < add.size();)
    {
        const uint8_t code = add[at];
        const uint32_t length = code >= 0x80 ? uint32_t(add[at + 1] | (add[at + 2] << 8)) : 0;
        const uint32_t header = code >= 0x80 ? 3 : 1;
        ASSERT_TRUE(translator.TranslateAction(code, add.data() + at + header, length, cursor, buffer + sizeof(buffer)));
        at += header + length;
    }
    EXPECT_EQ(Listing(Bytes(buffer, cursor)), "PUSH CONSTANT 0|PUSH CONSTANT 0|LOAD|PUSH CONSTANT 1|LOAD|ADD|STORE");

    // No room for the head: the translation fails as any code that does not fit.
    std::vector<uint8_t> small;
    // The instructions after the head take 3 + 2 + 2 + 1 + 1 = 9 bytes, which already fills the
    // limit.
    EXPECT_FALSE(qlnTranslateActionStream(add.data(), uint32_t(add.size()), small, 9));
}

// Integer literals added or compared are worked out by the translator, as the machine would
// (an Int32 sum wraps; a comparison gives 1 or 0), where no branch lands on the second.
TEST_F(UIActionTranslator, LiteralsFold)
{
    // Type 7 is a 32-bit integer, which makes the record 3 + 1 + 4 = 8 bytes.
    const auto integer = [](int32_t value) { return Rec(0x96, Cat({{7}, I32(value)})); };
    struct Case
    {
        const char* name;
        Bytes stream;
        std::string listing;
    };
    // A folded result can fold again: 1 + 2 gives 3, and 3 less than 3 gives 0. The value pushed
    // first is the left operand, so 7 then 9 is less and gives 1. Whole doubles count as integers
    // because their push already became one; a fraction, a text or a product is left to run time.
    // In "a branch to the second", +8 skips the first 8-byte push, so both pushes must stay, and
    // the jump leads to 3 + 6 = 9.
    const Case cases[] = {
        {"a sum", Cat({integer(2), integer(3), Rec(0x47)}), "PUSH SINTEGER 5|END"},
        {"a sum of three", Cat({integer(2), integer(3), Rec(0x47), integer(4), Rec(0x0A)}), "PUSH SINTEGER 9|END"},
        {"two values in one record", Cat({Rec(0x96, Cat({{7}, I32(2), {7}, I32(-3)})), Rec(0x47)}), "PUSH SINTEGER -1|END"},
        {"whole doubles", Cat({PushDouble(2.0), PushDouble(40.0), Rec(0x47)}), "PUSH SINTEGER 42|END"},
        {"a wrapping sum", Cat({integer(INT32_MAX), integer(1), Rec(0x47)}), "PUSH SINTEGER -2147483648|END"},
        {"less", Cat({integer(7), integer(9), Rec(0x48)}), "PUSH SINTEGER 1|END"},
        {"not less", Cat({integer(9), integer(-9), Rec(0x48)}), "PUSH SINTEGER 0|END"},
        {"greater", Cat({integer(9), integer(7), Rec(0x67)}), "PUSH SINTEGER 1|END"},
        {"a sum then a compare", Cat({integer(1), integer(2), Rec(0x47), integer(3), Rec(0x48)}), "PUSH SINTEGER 0|END"},
        {"a fraction", Cat({PushDouble(2.5), integer(1), Rec(0x47)}),
         "PUSH DOUBLE 2.500000|PUSH SINTEGER 1|ADD|END"},
        {"a text", Cat({Rec(0x96, Cat({{0}, Str("a")})), integer(1), Rec(0x47)}), "PUSH STRING a|PUSH SINTEGER 1|ADD|END"},
        {"a product", Cat({integer(2), integer(3), Rec(0x0C)}), "PUSH SINTEGER 2|PUSH SINTEGER 3|MULTIPLY|END"},
        {"a branch to the second", Cat({Rec(0x99, I16(8)), integer(2), integer(3), Rec(0x47)}),
         "JUMP 9|PUSH SINTEGER 2|PUSH SINTEGER 3|ADD|END"},
        {"a branch to the first", Cat({Rec(0x99, I16(0)), integer(2), integer(3), Rec(0x47)}), "JUMP 3|PUSH SINTEGER 5|END"},
        {"a branch past the sum", Cat({integer(2), integer(3), Rec(0x47), Rec(0x99, I16(0)), integer(4)}),
         "PUSH SINTEGER 5|JUMP 9|PUSH SINTEGER 4|END"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes code;
        ASSERT_TRUE(qlnTranslateActionStream(c.stream.data(), uint32_t(c.stream.size()), code));
        // Besides the values, the listing checks that branch offsets follow the shortened code:
        // after the folded sum the jump stands at 6 and leads to 9.
        EXPECT_EQ(Listing(code), c.listing);
    }
}
}  // namespace uiActionTranslatorTest
