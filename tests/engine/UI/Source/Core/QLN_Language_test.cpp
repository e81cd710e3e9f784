#include "UI/Core/QLN_Language.h"

#include "../../../Scripting/Source/PDR_TestWorld.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

namespace uiLanguageTest
{
// The text of one instruction as the listing prints it (no offset).
std::string ListOne(const qlnLanguage& language, std::vector<uint8_t> code)
{
    const std::vector<std::string> lines = language.ListProgram(code.data(), uint32_t(code.size()));
    std::string text;
    for (size_t i = 2; i < lines.size(); ++i)
        text += (i > 2 ? "|" : "") + lines[i].substr(lines[i].find('\t') + 1);
    return text;
}

TEST(UILanguage, InstructionsAfterTheBaseSetInOrder)
{
    const qlnLanguage language;
    const pdrLanguage base;
    ASSERT_EQ(base.GetInstructionCount(), 18u);
    ASSERT_EQ(language.GetInstructionCount(), 46u);
    for (uint32_t i = 0; i < 18; ++i)
        EXPECT_EQ(language.GetInstruction(i)->GetName(), base.GetInstruction(i)->GetName());
    struct Row
    {
        const char* name;
        uint8_t opcode;
        size_t codecs;
    };
    const Row rows[] = {
        {"LOAD", 22, 0},          {"STORE", 23, 0},          {"STOP", 18, 0},
        {"PLAY", 19, 0},          {"NEXTFRAME", 20, 0},      {"PREVIOUSFRAME", 21, 0},
        {"LOADMEMBER", 24, 0},    {"SETMEMBER", 25, 0},      {"CLEARCONSTANTPOOL", 35, 0},
        {"ADDTOCONSTANTPOOL", 26, 0}, {"DEFINELOCAL", 27, 0}, {"DUPLICATE", 33, 0},
        {"TOSTRING", 36, 0},      {"TRACE", 37, 0},          {"GOTOFRAME", 28, 1},
        {"GOTOLABEL", 29, 1},     {"CALLFUNCTION", 30, 0},   {"CALLMETHOD", 31, 0},
        {"DEFINEFUNCTION", 32, 3}, {"GOTOFRAMESTACKBASED", 34, 1}, {"LOADCONSTANT", 38, 1},
        {"LESS", 39, 0},          {"GREATER", 40, 0},        {"INCREMENT", 41, 0},
        {"JUMPIFNOT", 42, 1},     {"LOCALTEST", 43, 0},      {"LOCALADD", 44, 0},
        {"LOCALINCREMENT", 45, 0},
    };
    for (uint32_t i = 0; i < 28; ++i)
    {
        SCOPED_TRACE(rows[i].name);
        const pdrInstruction* instruction = language.GetInstruction(18 + i);
        EXPECT_EQ(instruction->GetName(), rows[i].name);
        EXPECT_EQ(instruction->GetOpcode(), rows[i].opcode);
        EXPECT_EQ(instruction->GetCodecs().size(), rows[i].codecs);
        EXPECT_EQ(language.FindInstruction(rows[i].opcode), instruction);
        EXPECT_EQ(language.FindInstructionByName(rows[i].name), instruction);
        EXPECT_EQ(base.FindInstruction(rows[i].opcode), nullptr);
    }
    // The base opcodes still find the base descriptors (first in list order).
    for (uint8_t opcode = 0; opcode < 18; ++opcode)
        EXPECT_EQ(language.FindInstruction(opcode)->GetName(), base.FindInstruction(opcode)->GetName());
}

// Operand layouts: the listing text, the bytes the text assembles to, and the block as written
// on a machine of the other byte order (which the conversion brings back).
TEST(UILanguage, OperandLayouts)
{
    struct Case
    {
        std::vector<uint8_t> code;
        const char* text;
        std::vector<uint8_t> foreign;
    };
    const Case cases[] = {
        {{18}, "STOP", {18}},
        {{37}, "TRACE", {37}},
        {{28, 5, 0}, "GOTOFRAME 5", {28, 0, 5}},
        {{28, 0xFF, 0xFF}, "GOTOFRAME 65535", {28, 0xFF, 0xFF}},
        {{29, 'm', 'e', 'n', 'u', 0}, "GOTOLABEL menu", {29, 'm', 'e', 'n', 'u', 0}},
        {{29, 'a', ' ', 'b', 0}, "GOTOLABEL a b", {29, 'a', ' ', 'b', 0}},
        // Parameters without names list their registers alone.
        {{32, 'f', 0, 12, 0, 2, 0, 1, 0, 0, 0}, "DEFINEFUNCTION f 12 2 1 0", {32, 'f', 0, 0, 12, 0, 2, 1, 0, 0, 0}},
        {{32, 'f', 0, 12, 0, 2, 0, 1, 0, 'a', 0, 'v', 'v', 0},
         "DEFINEFUNCTION f 12 2 1 0 a vv",
         {32, 'f', 0, 0, 12, 0, 2, 1, 0, 'a', 0, 'v', 'v', 0}},
        // An empty name among given ones lists as "".
        {{32, 'f', 0, 12, 0, 2, 0, 0, 0, 0, 'b', 0},
         "DEFINEFUNCTION f 12 2 0 0 \"\" b",
         {32, 'f', 0, 0, 12, 0, 2, 0, 0, 0, 'b', 0}},
        // A register list of count 0 has no elements; a function without a name lists an empty word.
        {{32, 0, 7, 0, 0, 0}, "DEFINEFUNCTION  7 0", {32, 0, 0, 7, 0, 0}},
        {{32, 'g', 0, 9, 1, 3, 0, 0, 5, 255, 0, 0, 0},
         "DEFINEFUNCTION g 265 3 0 5 255",
         {32, 'g', 0, 1, 9, 0, 3, 0, 5, 255, 0, 0, 0}},
        {{34, 3, 2, 0}, "GOTOFRAMESTACKBASED PLAY 2", {34, 3, 0, 2}},
        {{34, 0}, "GOTOFRAMESTACKBASED STOP", {34, 0}},
        {{34, 1}, "GOTOFRAMESTACKBASED PLAY", {34, 1}},
        {{34, 2, 0, 1}, "GOTOFRAMESTACKBASED STOP 256", {34, 2, 1, 0}},
        {{38, 200}, "LOADCONSTANT 200", {38, 200}},
        {{39}, "LESS", {39}},
        {{41}, "INCREMENT", {41}},
        {{42, 5, 1}, "JUMPIFNOT 261", {42, 1, 5}},
    };
    const qlnLanguage language;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ListOne(language, c.code), c.text);
        const pdrAssembly assembly = language.Assemble(c.text);
        EXPECT_TRUE(assembly.ok) << assembly.error;
        EXPECT_EQ(assembly.bytes, c.code);
        std::vector<uint8_t> converted = c.foreign;
        language.SwapByteOrder({converted.data(), uint32_t(converted.size())});
        EXPECT_EQ(converted, c.code);
    }
}

// Operands cut by the block end list what is there and never read past it; the next byte after
// a complete instruction is an opcode again.
TEST(UILanguage, CutOperandsAndFollowingInstructions)
{
    struct Case
    {
        std::vector<uint8_t> code;
        const char* text;
    };
    const Case cases[] = {
        {{28, 5}, "GOTOFRAME "},
        {{32, 'f'}, "DEFINEFUNCTION f  "},
        {{32, 'f', 0, 1, 0, 5, 0, 1}, "DEFINEFUNCTION f 1 5 1"},
        {{32, 'f', 0, 1, 0, 0}, "DEFINEFUNCTION f 1 "},
        // A name cut by the end lists what is there.
        {{32, 'f', 0, 1, 0, 1, 0, 0, 'a', 'b'}, "DEFINEFUNCTION f 1 1 0 ab"},
        {{32, 'f', 0, 1, 0, 2, 0, 0, 0, 'a', 0}, "DEFINEFUNCTION f 1 2 0 0 a"},
        {{34, 2, 9}, "GOTOFRAMESTACKBASED STOP "},
        {{34}, "GOTOFRAMESTACKBASED "},
        {{34, 0, 19, 28, 1, 0}, "GOTOFRAMESTACKBASED STOP|PLAY|GOTOFRAME 1"},
        {{32, 0, 4, 0, 0, 0, 0}, "DEFINEFUNCTION  4 0|END"},
    };
    const qlnLanguage language;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> code = c.code;
        EXPECT_EQ(ListOne(language, code), c.text);
        language.SwapByteOrder({code.data(), uint32_t(code.size())});
    }
}

TEST(UILanguage, RefusedText)
{
    const char* const texts[] = {
        "GOTOFRAMESTACKBASED",          "GOTOFRAMESTACKBASED GO",   "GOTOFRAMESTACKBASED PLAY x",
        "GOTOFRAMESTACKBASED PLAY 65536", "GOTOFRAMESTACKBASED PLAY ", "DEFINEFUNCTION f 1 2 1",
        "DEFINEFUNCTION f 1 1 256",     "DEFINEFUNCTION f 1 0 1",   "DEFINEFUNCTION f 1",
        // Names are all given or none, and start with no digit.
        "DEFINEFUNCTION f 1 2 0 0 a",   "DEFINEFUNCTION f 1 1 0 a b", "DEFINEFUNCTION f 1 1 0 7a",
        "GOTOFRAME 65536",              "STOP 1",
    };
    const qlnLanguage language;
    for (const char* text : texts)
        EXPECT_FALSE(language.Assemble(text).ok) << text;
}

uint32_t g_played = 0;
void Play(pdrCallContext&) { ++g_played; }

// RegisterOperations installs the table's handlers for 18 to 45 (the UI operations until replaced;
// an empty entry leaves the opcode unrecognised).
TEST(UILanguage, RegisterOperationsInstallsTheTable)
{
    std::vector<std::string> errors;
    pdrVirtualMachine machine(&errors, 16, 4, 8);
    machine.SetErrorCallback([](pdrVirtualMachine& vm, const char* message) {
        static_cast<std::vector<std::string>*>(vm.GetOwner())->push_back(message);
    });
    qlnLanguage language;
    const pdrOpcodeHandler play = qlnLanguage::GetOperation(qlnOpcode_Play);
    ASSERT_EQ(play, &qlnLanguage::OperationPlay);
    const pdrOpcodeHandler stop = qlnLanguage::GetOperation(qlnOpcode_Stop);
    qlnLanguage::SetOperation(qlnOpcode_Play, &Play);
    qlnLanguage::SetOperation(qlnOpcode_Stop, nullptr);
    qlnLanguage::SetOperation(17, &Play);
    qlnLanguage::SetOperation(46, &Play);
    EXPECT_EQ(qlnLanguage::GetOperation(17), nullptr);
    EXPECT_EQ(qlnLanguage::GetOperation(46), nullptr);
    language.RegisterOperations(machine);
    qlnLanguage::SetOperation(qlnOpcode_Play, play);
    qlnLanguage::SetOperation(qlnOpcode_Stop, stop);

    const std::vector<uint8_t> code = {qlnOpcode_Play, qlnOpcode_Stop, qlnOpcode_Play, 0};
    pdrProgram program(code.data(), uint32_t(code.size()));
    EXPECT_EQ(machine.RunCode(&program, nullptr, pdrOperand()), pdrStatus_Finished);
    EXPECT_EQ(g_played, 2u);
    EXPECT_EQ(errors, (std::vector<std::string>{"Unrecognised opcode encountered"}));
}
// What a run leaves: its status, the reports and the top frame's stack.
struct RunResult
{
    uint8_t status;
    std::vector<std::string> messages;
    std::vector<std::string> stack;
    bool operator==(const RunResult&) const = default;
};

// Runs the code (then YIELD and END) on a machine with the UI operations; the program's
// constant 0 is "x". Stepped: every instruction passes the step checks (a step limit far above
// the run), so none runs in place.
RunResult RunUI(const std::vector<uint8_t>& body, uint8_t statusOnError, bool stepped = false)
{
    pdrTestWorld world;
    world.statusOnError = statusOnError;
    if (stepped)
        world.machine->SetStepLimit(1000000);
    qlnLanguage language;
    language.RegisterOperations(*world.machine);
    std::vector<uint8_t> code = body;
    code.push_back(pdrOpcode_Yield);
    code.push_back(pdrOpcode_End);
    pdrProgram program(code.data(), uint32_t(code.size()));
    program.ClearConstants();
    program.AddConstant("x");
    RunResult result;
    result.status = world.machine->RunCode(&program, nullptr, pdrOperand());
    result.messages = world.messages;
    if (result.status == pdrStatus_Yielded)
    {
        result.stack = pdrDescribeStack(world);
        world.machine->Continue();
    }
    return result;
}

// The instructions the translator puts in place of a sequence leave what the sequence leaves,
// whatever the operands (an abort on a report stops both at the same point).
TEST(UILanguage, JoinedInstructionsDoWhatTheirSequencesDo)
{
    using namespace pdrBytes;
    const std::vector<uint8_t> less = Code({Op(pdrOpcode_Compare), PushSInt(1), Op(pdrOpcode_Compare), Op(pdrOpcode_Not)});
    const std::vector<uint8_t> greater =
        Code({Op(pdrOpcode_Compare), PushSInt(-1), Op(pdrOpcode_Compare), Op(pdrOpcode_Not)});
    const std::vector<uint8_t> increment = Code({PushUInt(1), Op(pdrOpcode_Add)});
    const std::vector<uint8_t> loadConstant = Code({{pdrOpcode_Push, pdrPush_Constant, 0}, Op(qlnOpcode_Load)});
    std::vector<uint8_t> fullStack;
    for (int i = 0; i < 128; ++i)
        fullStack = Code({fullStack, PushSInt(i)});
    const std::vector<std::vector<uint8_t>> pairs = {
        Code({PushSInt(3), PushSInt(5)}),   Code({PushSInt(5), PushSInt(3)}),   Code({PushSInt(4), PushSInt(4)}),
        Code({PushSInt(-2), PushUInt(4)}),  Code({PushDouble(2.5), PushSInt(2)}), Code({PushString("a"), PushSInt(1)}),
        Code({PushSInt(1), PushString("b")}), Code({PushString("a"), PushString("b")}), Code({PushNull(), PushSInt(1)}),
        Code({PushSInt(1), PushNull()}),     Code({PushNull(), PushNull()}),     Code({PushSInt(1)}),
        {},
    };
    const std::vector<std::vector<uint8_t>> singles = {
        PushSInt(7), PushSInt(INT32_MAX), PushUInt(0xFFFFFFFFu), PushDouble(1.5), PushString("a"), PushBool(true),
        PushNull(), {}, fullStack, Code({fullStack, {pdrOpcode_Pop}}),
    };
    struct Joined
    {
        const char* name;
        std::vector<uint8_t> sequence;
        std::vector<uint8_t> instruction;
        const std::vector<std::vector<uint8_t>>* operands;
    };
    const Joined joined[] = {
        {"less", less, {qlnOpcode_Less}, &pairs},
        {"greater", greater, {qlnOpcode_Greater}, &pairs},
        {"increment", increment, {qlnOpcode_Increment}, &singles},
        {"load constant", loadConstant, {qlnOpcode_LoadConstant, 0}, &singles},
    };
    // NOT and JUMPIF over a marker's push, against JUMPIFNOT over it.
    for (size_t i = 0; i < singles.size(); ++i)
        for (uint8_t onError : {uint8_t(0), pdrStatus_Abort})
        {
            SCOPED_TRACE("jump if not, operands " + std::to_string(i) + (onError != 0 ? " aborting" : ""));
            auto jumpOver = [&](const std::vector<uint8_t>& jump) {
                const std::vector<uint8_t> head = Code({singles[i], jump});
                // The target is the instruction after the jump's operand and the marker's push.
                return Code({head, Le16(uint16_t(head.size() + 2 + 6)), PushSInt(99)});
            };
            EXPECT_EQ(RunUI(jumpOver({qlnOpcode_JumpIfNot}), onError),
                      RunUI(jumpOver({pdrOpcode_Not, pdrOpcode_JumpIf}), onError));
            EXPECT_EQ(RunUI(jumpOver({qlnOpcode_JumpIfNot}), onError),
                      RunUI(jumpOver({qlnOpcode_JumpIfNot}), onError, true));
        }
    for (const Joined& j : joined)
        for (size_t i = 0; i < j.operands->size(); ++i)
            for (uint8_t onError : {uint8_t(0), pdrStatus_Abort})
            {
                SCOPED_TRACE(std::string(j.name) + " operands " + std::to_string(i) + (onError != 0 ? " aborting" : ""));
                const std::vector<uint8_t>& operands = (*j.operands)[i];
                EXPECT_EQ(RunUI(Code({operands, j.instruction}), onError), RunUI(Code({operands, j.sequence}), onError));
                EXPECT_EQ(RunUI(Code({operands, j.instruction}), onError),
                          RunUI(Code({operands, j.instruction}), onError, true));
            }
}

// Locals found again by their constant: loads and stores of a remembered local, a pool changed
// under it, a value of another type and a name that is no local give the same whether the
// instructions run in place or each takes its step.
TEST(UILanguage, RememberedLocalsReadAndWriteInPlaceAsStepped)
{
    using namespace pdrBytes;
    const std::vector<uint8_t> define = Code({{pdrOpcode_Push, pdrPush_Constant, 0}, PushSInt(5), Op(qlnOpcode_DefineLocal)});
    const std::vector<uint8_t> load = {qlnOpcode_LoadConstant, 0};
    const std::vector<uint8_t> storeName = {pdrOpcode_Push, pdrPush_Constant, 0};
    const std::vector<uint8_t> renamed =
        Code({Op(qlnOpcode_ClearConstantPool), PushString("y"), PushUInt(1), Op(qlnOpcode_AddToConstantPool)});
    struct Case
    {
        const char* name;
        std::vector<uint8_t> body;
        std::vector<std::string> stack;
    };
    const Case cases[] = {
        {"loaded twice and added", Code({define, load, load, Op(pdrOpcode_Add)}), {"Int32:10"}},
        {"stored one more", Code({define, load, storeName, load, Op(qlnOpcode_Increment), Op(qlnOpcode_Store), load}),
         {"Int32:5", "UInt32:6"}},
        {"stored a text", Code({define, load, storeName, PushString("t"), Op(qlnOpcode_Store), load}),
         {"Int32:5", "String:t"}},
        {"the pool renamed under it", Code({define, load, renamed, load}), {"Int32:5", "Null:{NULL}"}},
        {"found twice, then the pool renamed", Code({define, load, load, Op(pdrOpcode_Add), renamed, load}),
         {"Int32:10", "Null:{NULL}"}},
        {"found twice, then stored by a text", Code({define, load, load, Op(pdrOpcode_Pop), PushString("x"),
                                                     PushSInt(3), Op(qlnOpcode_Store), Op(pdrOpcode_Pop), load}),
         {"Int32:3"}},
        {"compared and counted in a loop",
         Code({define, load, PushSInt(8), Op(qlnOpcode_Less), Op(pdrOpcode_Pop), load, PushSInt(3),
               Op(qlnOpcode_Greater)}),
         {"Int32:1"}},
        {"no local of the name", Code({load, storeName, PushSInt(2), Op(qlnOpcode_Store), load}), {"Null:{NULL}", "Null:{NULL}"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const RunResult inPlace = RunUI(c.body, 0);
        EXPECT_EQ(inPlace.status, pdrStatus_Yielded);
        EXPECT_EQ(inPlace.stack, c.stack);
        EXPECT_EQ(inPlace, RunUI(c.body, 0, true));
    }
}

// A head of a sequence on locals, run in place, leaves what the sequence alone leaves, and so
// does a stepped run: a loop over all three from several starts (the first pass finds the local
// through the handlers, the later ones through its register), each head once over a local of
// every kind (and no local), and heads before code that is not the sequence they stand for.
TEST(UILanguage, HeadsOfLocalSequencesDoWhatTheSequencesDo)
{
    using namespace pdrBytes;
    const std::vector<uint8_t> name = {pdrOpcode_Push, pdrPush_Constant, 0};
    const std::vector<uint8_t> load = {qlnOpcode_LoadConstant, 0};
    const auto head = [](bool with, uint8_t opcode) { return with ? std::vector<uint8_t>{opcode} : std::vector<uint8_t>{}; };
    // At the offset: x < bound (or > bound), else on past the marker's push.
    const auto test = [&](bool with, uint32_t at, const std::vector<uint8_t>& bound, uint8_t compare) {
        const std::vector<uint8_t> start = Code({head(with, qlnOpcode_LocalTest), load, bound, Op(compare)});
        return Code({start, Jump(qlnOpcode_JumpIfNot, int16_t(at + start.size() + 3 + 6)), PushSInt(99)});
    };
    const auto add = [&](bool with) { return Code({head(with, qlnOpcode_LocalAdd), name, load, load, Op(pdrOpcode_Add), Op(qlnOpcode_Store)}); };
    const auto increment = [&](bool with) {
        return Code({head(with, qlnOpcode_LocalIncrement), name, load, Op(qlnOpcode_Increment), Op(qlnOpcode_Store)});
    };
    const std::vector<uint8_t> renamed =
        Code({Op(qlnOpcode_ClearConstantPool), PushString("y"), PushUInt(1), Op(qlnOpcode_AddToConstantPool)});
    const std::vector<std::vector<uint8_t>> starts = {
        PushSInt(1), PushUInt(1), PushSInt(0), PushDouble(1.5), PushUInt(0xFFFFFFF0u), PushSInt(INT32_MAX),
        PushSInt(-7), PushString("a"), PushNull(), PushBool(true),
    };
    for (size_t i = 0; i < starts.size(); ++i)
        for (bool noLocal : {false, true})
        {
            SCOPED_TRACE("start " + std::to_string(i) + (noLocal ? ", no local" : ""));
            const std::vector<uint8_t> define =
                noLocal ? Code({name, starts[i], Op(qlnOpcode_Store)}) : Code({name, starts[i], Op(qlnOpcode_DefineLocal)});
            const uint32_t top = uint32_t(define.size());
            // while (x < 100) { x = x + x; x = x + 1; } for the starts that get there.
            const auto loop = [&](bool with) {
                const uint32_t h = with ? 1 : 0;
                const uint32_t end = top + (h + 12) + (h + 9) + (h + 7) + 3;
                return Code({define, head(with, qlnOpcode_LocalTest), load, PushSInt(100), Op(qlnOpcode_Less),
                             Jump(qlnOpcode_JumpIfNot, int16_t(end)), add(with), increment(with),
                             Jump(pdrOpcode_Jump, int16_t(top)), load, renamed, load});
            };
            if (i <= 4)
            {
                const RunResult plain = RunUI(loop(false), 0);
                EXPECT_EQ(plain.status, pdrStatus_Yielded);
                EXPECT_EQ(RunUI(loop(true), 0), plain);
                EXPECT_EQ(RunUI(loop(true), 0, true), plain);
            }
            // Each head once, then x.
            const auto once = [&](bool with) {
                return std::vector<std::vector<uint8_t>>{
                    Code({define, test(with, top, PushSInt(3), qlnOpcode_Less), load}),
                    Code({define, test(with, top, PushUInt(3), qlnOpcode_Greater), load}),
                    Code({define, test(with, top, PushSInt(-3), qlnOpcode_Greater), load}),
                    Code({define, add(with), load}),
                    Code({define, increment(with), load}),
                };
            };
            for (size_t k = 0; k < once(false).size(); ++k)
                for (uint8_t onError : {uint8_t(0), pdrStatus_Abort})
                {
                    SCOPED_TRACE("head " + std::to_string(k) + (onError != 0 ? " aborting" : ""));
                    const RunResult plain = RunUI(once(false)[k], onError);
                    EXPECT_EQ(RunUI(once(true)[k], onError), plain);
                    EXPECT_EQ(RunUI(once(true)[k], onError, true), plain);
                }
        }

    // A head before code that is not its sequence, or at the end of the code, is passed over.
    const std::vector<uint8_t> define = Code({name, PushSInt(4), Op(qlnOpcode_DefineLocal)});
    const uint32_t at = uint32_t(define.size()) + 1;
    const std::vector<std::vector<uint8_t>> others = {
        Code({load, PushString("5"), Op(qlnOpcode_Less), Jump(qlnOpcode_JumpIfNot, int16_t(at + 12))}),
        Code({load, PushSInt(5), Op(qlnOpcode_Greater), Jump(pdrOpcode_JumpIf, int16_t(at + 12))}),
        Code({name, load, load, Op(pdrOpcode_Subtract), Op(qlnOpcode_Store), load}),
        Code({name, load, Op(qlnOpcode_Increment), Op(qlnOpcode_DefineLocal), load}),
        Code({name, load, PushSInt(2), Op(pdrOpcode_Add), Op(qlnOpcode_Store), load}),
        Code({load, load}),
        Code({name, load}),
        {},
    };
    for (uint8_t opcode : {qlnOpcode_LocalTest, qlnOpcode_LocalAdd, qlnOpcode_LocalIncrement})
        for (size_t k = 0; k < others.size(); ++k)
        {
            SCOPED_TRACE("head " + std::to_string(opcode) + " before other code " + std::to_string(k));
            const std::vector<uint8_t> withHead = Code({define, {opcode}, others[k]});
            const RunResult inPlace = RunUI(withHead, 0);
            EXPECT_EQ(inPlace.status, pdrStatus_Yielded);
            EXPECT_EQ(inPlace, RunUI(withHead, 0, true));
        }

    // One machine: a head found before its sequence, then another program with the same head at
    // the same offset before other code, then the first again once the store has a handler of the
    // host's: each runs as its own instructions and handlers do.
    pdrTestWorld world;
    qlnLanguage language;
    language.RegisterOperations(*world.machine);
    const auto run = [&](std::vector<uint8_t> code) {
        code.push_back(pdrOpcode_Yield);
        code.push_back(pdrOpcode_End);
        pdrProgram program(code.data(), uint32_t(code.size()));
        program.ClearConstants();
        program.AddConstant("x");
        EXPECT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand()), pdrStatus_Yielded);
        const std::vector<std::string> stack = pdrDescribeStack(world);
        world.machine->Continue();
        return stack;
    };
    const std::vector<uint8_t> twice = Code({define, increment(true), increment(true), load});
    EXPECT_EQ(run(twice), (std::vector<std::string>{"UInt32:6"}));
    EXPECT_EQ(run(Code({define, {qlnOpcode_LocalIncrement}, name, load, PushSInt(5), Op(pdrOpcode_Add),
                        Op(qlnOpcode_Store), load})),
              (std::vector<std::string>{"Int32:9"}));
    world.machine->SetOpcodeHandler(qlnOpcode_Store, [](pdrCallContext& context) {
        context.Pop();
        context.Pop();
    });
    EXPECT_EQ(run(twice), (std::vector<std::string>{"Int32:4"}));
    world.machine->SetOpcodeHandler(qlnOpcode_Store, qlnLanguage::GetOperation(qlnOpcode_Store));
    language.RegisterOperations(*world.machine);

    // One program run again: each run's locals are new nodes (those of the run before held by
    // other objects in between), which its heads write.
    std::vector<uint8_t> again = Code({define, PushSInt(2), {qlnOpcode_LocalAdd}, name, load, load, Op(pdrOpcode_Add),
                                       Op(qlnOpcode_Store), increment(true), load, Op(pdrOpcode_Add), load});
    again.push_back(pdrOpcode_Yield);
    again.push_back(pdrOpcode_End);
    pdrProgram program(again.data(), uint32_t(again.size()));
    program.ClearConstants();
    program.AddConstant("x");
    std::vector<std::unique_ptr<pdrScriptObject>> holders;
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE("run " + std::to_string(i));
        EXPECT_EQ(world.machine->RunCode(&program, nullptr, pdrOperand()), pdrStatus_Yielded);
        EXPECT_EQ(pdrDescribeStack(world), (std::vector<std::string>{"UInt32:11", "UInt32:9"}));
        world.machine->Continue();
        holders.push_back(std::make_unique<pdrScriptObject>());
        for (const char* held : {"a", "b", "c", "d"})
            holders.back()->SetProperty(held, pdrOperand(int32_t(-1)));
    }
    for (const auto& holder : holders)
        EXPECT_EQ(holder->GetProperty("a").GetInt(), -1);
    holders.clear();
    EXPECT_TRUE(world.messages.empty());
}

}  // namespace
