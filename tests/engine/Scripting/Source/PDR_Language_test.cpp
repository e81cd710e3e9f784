/*
 * Tests the script language's listing, assembler, byte swap and instruction lookup. One table of
 * byte blocks and their expected listings drives both the listing test and the round trip back to
 * bytes. Further tables cover byte swapping and refused text, and a derived language checks that
 * appended instructions work like the base ones. The last test assembles the program files on disk
 * and runs one of them on a machine.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PDR_TestWorld.h"
#include "Scripting/PDR_Language.h"

namespace
{
// Ends the last line with a newline too, so the result can be compared directly with the text of a
// program file.
std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The listing lines after the two header lines.
std::vector<std::string> Body(const pdrLanguage& language, const std::vector<uint8_t>& code)
{
    std::vector<std::string> lines = language.ListProgram(code.data(), uint32_t(code.size()));
    EXPECT_GE(lines.size(), 2u);
    lines.erase(lines.begin(), lines.begin() + 2);
    return lines;
}

// One block of code with the listing expected for it, header lines left out. Each expected line is
// the byte offset, a tab, then the instruction.
struct ListingCase
{
    const char* name;
    std::vector<uint8_t> code;
    std::vector<std::string> lines;
    // Whether the listing assembles back to the code (named kinds, whole operands).
    bool assembles;
};

// Operands are read low byte first: 13, 0, 5 is JUMP 0x0500, so 1280. The same two bytes 255, 255
// list as -1 after CALL LOCAL, which is signed, and as 65535 after JUMP, which is not. Offsets
// advance by the whole instruction: PUSH DOUBLE at 18 takes opcode, kind and eight bytes, so the
// next line is at 28.
const std::vector<ListingCase>& ListingCases()
{
    // Cases marked false lose bytes in the listing. A push of kind 1 lists as a bare "PUSH ", with
    // nothing to tell the kind, and a cut operand leaves out the bytes that were there. Opcode 200
    // has no descriptor but still round-trips, because it is listed as its number.
    static const std::vector<ListingCase> cases = {
        {"empty block", {}, {}, true},
        {"text and jump", {2, 8, 104, 105, 0, 13, 0, 5}, {"0\tPUSH STRING hi", "5\tJUMP 1280"}, true},
        {"empty text", {2, 8, 0, 0}, {"0\tPUSH STRING ", "3\tEND"}, true},
        {"opcode without descriptor", {200, 0}, {"0\t200", "1\tEND"}, true},
        {"unnamed push kind", {2, 1, 0}, {"0\tPUSH ", "2\tEND"}, false},
        {"two-byte calls",
         {15, 2, 15, 3, 15, 4, 0},
         {"0\tCALL STACKBASED", "2\tCALL SCRIPTOBJECTMETHOD", "4\tCALL LINKEDMETHOD", "6\tEND"},
         true},
        {"all ones", {15, 0, 255, 255, 13, 255, 255}, {"0\tCALL LOCAL -1", "4\tJUMP 65535"}, true},
        {"handles",
         {15, 1, 0x78, 0x56, 0x34, 0x12, 2, 11, 1, 0, 0, 0},
         {"0\tCALL EXTERNAL 0x12345678", "6\tPUSH OBJECT 0x00000001"},
         true},
        {"numbers",
         {2, 3, 255, 255, 255, 255, 2, 4, 7, 0, 0, 0, 2, 5, 0, 0, 0xc0, 0x3f, 2, 6, 0, 0, 0, 0, 0, 0, 2, 0xc0,
          2, 7, 64, 2, 2, 3, 4, 9, 14, 3, 0},
         {"0\tPUSH INTEGER -1", "6\tPUSH SINTEGER 7", "12\tPUSH SINGLE 1.500000", "18\tPUSH DOUBLE -2.250000",
          "28\tPUSH CONSTANT 64", "31\tPUSH REGISTER 3", "34\tSTORETOREGISTER 9", "36\tJUMPIF 3"},
         true},
        {"plain instructions",
         {0, 1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17},
         {"0\tEND", "1\tRETURN", "2\tPOP", "3\tADD", "4\tSUBTRACT", "5\tMULTIPLY", "6\tDIVIDE", "7\tNOT", "8\tAND",
          "9\tOR", "10\tCOMPARE", "11\tDEBUGBREAK", "12\tYIELD"},
         true},
        // Operands cut by the block end: the line stops, nothing past the end is read.
        {"cut integer", {2, 3, 1, 2}, {"0\tPUSH INTEGER "}, false},
        {"cut text", {2, 8, 'a', 'b'}, {"0\tPUSH STRING ab"}, false},
        {"cut jump", {13, 5}, {"0\tJUMP "}, false},
        {"cut kind", {15}, {"0\tCALL "}, false},
    };
    return cases;
}

TEST(ScriptLanguage, ListsEachInstructionWithItsOperands)
{
    pdrLanguage language;
    for (const ListingCase& c : ListingCases())
    {
        SCOPED_TRACE(c.name);
        // Exact-size copies, so a read past the block shows under the address sanitizer.
        std::vector<uint8_t> code(c.code);
        code.shrink_to_fit();
        const std::vector<std::string> all = language.ListProgram(code.data(), uint32_t(code.size()));
        // Stops the test here if the header is missing, since the next two lines index into it and
        // Body erases two lines.
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(all[0], "         Program        ");
        EXPECT_EQ(all[1], std::string(24, '-'));
        EXPECT_EQ(Body(language, code), c.lines);
    }
}

TEST(ScriptLanguage, ListingTextAssemblesBackToTheSameBytes)
{
    pdrLanguage language;
    for (const ListingCase& c : ListingCases())
    {
        if (!c.assembles)
            continue;
        SCOPED_TRACE(c.name);
        // The joined text still has the two header lines and the offsets, so the assembler must
        // accept a complete listing and not only bare instructions.
        const std::string text = Join(language.ListProgram(c.code.data(), uint32_t(c.code.size())));
        const pdrAssembly assembly = language.Assemble(text);
        ASSERT_TRUE(assembly.ok) << assembly.error;
        EXPECT_EQ(assembly.bytes, c.code);
        // Listing the assembled bytes once more must give the same text, so neither direction
        // drops or reformats anything.
        EXPECT_EQ(Join(language.ListProgram(assembly.bytes.data(), uint32_t(assembly.bytes.size()))), text);
    }
}

TEST(ScriptLanguage, SwapReversesNumbersAndKeepsHandlesAndText)
{
    pdrLanguage language;
    struct SwapCase
    {
        const char* name;
        std::vector<uint8_t> code;
        std::vector<uint8_t> swapped;
    };
    // Only numbers wider than a byte are reversed: the jump operand 0, 5 becomes 5, 0. External
    // call and object handles keep their order, as do text and one-byte operands. In the cut case
    // PUSH INTEGER has two of its four bytes, and these stay as they are.
    const SwapCase cases[] = {
        {"empty", {}, {}},
        {"jump and local call", {13, 0, 5, 15, 0, 1, 2}, {13, 5, 0, 15, 0, 2, 1}},
        {"32-bit and 64-bit", {2, 4, 1, 2, 3, 4, 2, 6, 1, 2, 3, 4, 5, 6, 7, 8},
         {2, 4, 4, 3, 2, 1, 2, 6, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"handles stay", {15, 1, 1, 2, 3, 4, 2, 11, 5, 6, 7, 8}, {15, 1, 1, 2, 3, 4, 2, 11, 5, 6, 7, 8}},
        {"text and bytes stay", {2, 8, 1, 2, 0, 2, 7, 9, 4, 3}, {2, 8, 1, 2, 0, 2, 7, 9, 4, 3}},
        // The kind of an unnamed push is skipped as an unknown opcode would be.
        {"unknown bytes skipped", {200, 2, 1, 13, 1, 2}, {200, 2, 1, 13, 2, 1}},
        {"cut operand untouched", {2, 3, 1, 2}, {2, 3, 1, 2}},
    };
    for (const SwapCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> code(c.code);
        code.shrink_to_fit();
        language.SwapByteOrder({code.data(), uint32_t(code.size())});
        EXPECT_EQ(code, c.swapped);
        // A second swap must restore the original. That works because opcodes, kinds and text do
        // not change, so the walk finds the same instruction boundaries in swapped code.
        language.SwapByteOrder({code.data(), uint32_t(code.size())});
        EXPECT_EQ(code, c.code);
    }
}

// A language of the UI kind: its own instructions after the base ones.
class TestLanguage : public pdrLanguage
{
public:
    TestLanguage()
    {
        // Two clashes are set up on purpose for the lookup test: HALT shares opcode 0 with the
        // base END, and the END added below shares its name but has opcode 21. The base entries
        // come first in the list.
        AddInstruction(std::make_unique<pdrInstruction>(0, "HALT"));
        auto ui = std::make_unique<pdrInstruction>(20, "GOTOFRAME");
        // The codec is added before the move, because ui is empty once AddInstruction has taken
        // the instruction.
        ui->AddCodec(std::make_unique<pdrUInt16Codec>(false));
        AddInstruction(std::move(ui));
        AddInstruction(std::make_unique<pdrInstruction>(21, "END"));
    }
};

TEST(ScriptLanguage, LookupsGiveTheFirstDescriptorInListOrder)
{
    TestLanguage language;
    ASSERT_NE(language.FindInstruction(2), nullptr);
    EXPECT_EQ(language.FindInstruction(2)->GetName(), "PUSH");
    // Opcode 0 resolves to the base END and not to the later HALT, so listings show END even where
    // the source text said HALT.
    EXPECT_EQ(language.FindInstruction(0)->GetName(), "END");
    EXPECT_EQ(language.FindInstruction(18), nullptr);
    ASSERT_NE(language.FindInstruction(20), nullptr);
    EXPECT_EQ(language.FindInstruction(20)->GetName(), "GOTOFRAME");
    EXPECT_EQ(language.FindInstructionByName("HALT")->GetOpcode(), 0u);
    // The name END gives opcode 0 and not 21, for the same reason. Names are case-sensitive, as
    // the failed search for "push" shows.
    EXPECT_EQ(language.FindInstructionByName("END")->GetOpcode(), 0u);
    EXPECT_EQ(language.FindInstructionByName("push"), nullptr);
    // The appended instructions list, swap and assemble like the base ones.
    const std::vector<uint8_t> code = {20, 1, 2, 0};
    EXPECT_EQ(Body(language, code), (std::vector<std::string>{"0\tGOTOFRAME 513", "3\tEND"}));
    // HALT is found by its name and assembles to byte 0, which the listing above shows as END. The
    // operand 513 is 0x0201, stored as 1, 2.
    const pdrAssembly assembly = language.Assemble("GOTOFRAME 513\nHALT\n");
    ASSERT_TRUE(assembly.ok) << assembly.error;
    EXPECT_EQ(assembly.bytes, code);
}

TEST(ScriptLanguage, MalformedTextGivesTheLineAndNoBytes)
{
    pdrLanguage language;
    struct BadText
    {
        const char* text;
        const char* error;
    };
    // Exactly one space separates operands, so two spaces give an empty operand that is refused.
    // Numbers must fit their field: 4294967296 is one past 32 bits, 256 one past a byte and -32769
    // one below a signed 16-bit value. One '\r' belongs to the line end; a second stays in the
    // text and is refused. Offsets may be left out, but when written they must match the position
    // reached: a second END sits at 1, not 0.
    const BadText cases[] = {
        {"FOO", "line 1: unknown instruction 'FOO'"},
        {"END\n\nPUSH", "line 3: PUSH lacks an operand"},
        {"PUSH BOOL 1", "line 1: bad operand 'BOOL' for PUSH"},
        {"PUSH INTEGER", "line 1: PUSH lacks an operand"},
        {"PUSH INTEGER x", "line 1: bad operand 'x' for PUSH"},
        {"PUSH INTEGER 4294967296", "line 1: bad operand '4294967296' for PUSH"},
        {"PUSH SINTEGER 12ab", "line 1: bad operand '12ab' for PUSH"},
        {"PUSH INTEGER  5", "line 1: bad operand '' for PUSH"},
        {"PUSH DOUBLE 1.5x", "line 1: bad operand '1.5x' for PUSH"},
        {"PUSH SINGLE  1", "line 1: bad operand '' for PUSH"},
        {"PUSH REGISTER 256", "line 1: bad operand '256' for PUSH"},
        {"JUMP 65536", "line 1: bad operand '65536' for JUMP"},
        {"CALL LOCAL -32769", "line 1: bad operand '-32769' for CALL"},
        {"CALL EXTERNAL 42", "line 1: bad operand '42' for CALL"},
        {"CALL EXTERNAL 0x123456789", "line 1: bad operand '0x123456789' for CALL"},
        {"CALL EXTERNAL 0xg", "line 1: bad operand '0xg' for CALL"},
        {"CALL STACKBASED 3", "line 1: unexpected text '3' after CALL"},
        {"END now", "line 1: unexpected text 'now' after END"},
        {"PUSH STRING a\r\r", "line 1: bad operand 'a\r' for PUSH"},
        {"256", "line 1: unknown instruction '256'"},
        {"7 1", "line 1: unknown instruction '7'"},
        // Only a byte without a descriptor is written as a number (a bare 2 would list as a cut PUSH).
        {"2", "line 1: byte 2 is PUSH: write its name"},
        {"END\n0", "line 2: byte 0 is END: write its name"},
        {"5\tEND", "line 1: offset 5 where the code is at 0"},
        {"x\tEND", "line 1: bad offset 'x'"},
        {"0\tEND\n0\tEND", "line 2: offset 0 where the code is at 1"},
    };
    for (const BadText& c : cases)
    {
        SCOPED_TRACE(c.text);
        const pdrAssembly assembly = language.Assemble(c.text);
        EXPECT_FALSE(assembly.ok);
        EXPECT_EQ(assembly.error, c.error);
        EXPECT_TRUE(assembly.bytes.empty());
    }
    // Blank lines, comments and line ends of either kind are accepted.
    const pdrAssembly assembly = language.Assemble("# countdown\r\n\r\nPUSH SINTEGER -3\r\nEND");
    ASSERT_TRUE(assembly.ok) << assembly.error;
    // -3 is 0xFFFFFFFD, stored low byte first as fd ff ff ff. The comment and the blank line add
    // no bytes, and the last line needs no line end.
    EXPECT_EQ(assembly.bytes, (std::vector<uint8_t>{2, 4, 0xfd, 0xff, 0xff, 0xff, 0}));
}

// Returns an empty list when the folder can't be opened; the caller's minimum count turns that
// into a failure instead of a test that checks nothing.
std::vector<std::string> TestPrograms()
{
    std::vector<std::string> names;
    if (DIR* folder = opendir(PDR_TEST_PROGRAMS))
    {
        while (dirent* entry = readdir(folder))
        {
            const std::string name = entry->d_name;
            // The size check keeps compare from starting before the beginning of a short name, and
            // leaves out a file named only ".pdasm".
            if (name.size() > 6 && name.compare(name.size() - 6, 6, ".pdasm") == 0)
                names.push_back(name);
        }
        closedir(folder);
    }
    return names;
}

TEST(ScriptLanguage, TestProgramsRoundTripAndRun)
{
    pdrLanguage language;
    const std::vector<std::string> names = TestPrograms();
    ASSERT_GE(names.size(), 3u);
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        // Binary mode keeps the line ends as stored, which matters because the text is compared
        // exactly below.
        std::ifstream file(std::string(PDR_TEST_PROGRAMS) + "/" + name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        const pdrAssembly assembly = language.Assemble(text.str());
        ASSERT_TRUE(assembly.ok) << assembly.error;
        // The files must therefore be written just as ListProgram prints them, with header lines,
        // offsets and a final newline. A comment or a blank line in one would assemble but fail
        // here.
        EXPECT_EQ(Join(language.ListProgram(assembly.bytes.data(), uint32_t(assembly.bytes.size()))), text.str());
    }
    // The counted loop ends with its register at 0.
    std::ifstream file(std::string(PDR_TEST_PROGRAMS) + "/loop.pdasm", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const pdrAssembly loop = language.Assemble(text.str());
    ASSERT_TRUE(loop.ok);
    pdrTestWorld world;
    pdrProgram program(loop.bytes.data(), uint32_t(loop.bytes.size()));
    // The program yields before its end, which lets the test read the stack while the value is
    // still on it. Continue then resumes the same program, so it has to stay alive until that call
    // returns.
    ASSERT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand()), pdrStatus_Yielded);
    EXPECT_TRUE(world.messages.empty());
    const std::vector<pdrOperand> stack = world.Stack();
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack[0].GetInt(), 0);
    EXPECT_EQ(world.machine->Continue(), pdrStatus_Finished);
}
}  // namespace
