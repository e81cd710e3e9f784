#pragma once
// qlnLanguage: the script language of UI movies, the base instruction set with the UI
// instructions 18 to 45 appended (opcode, name and operand layout), and the installation of
// their handlers in a virtual machine.

#include "Scripting/PDR_Language.h"
#include "Scripting/PDR_VirtualMachine.h"

enum qlnOpcode : uint8_t
{
    qlnOpcode_Stop = 18,
    qlnOpcode_Play = 19,
    qlnOpcode_NextFrame = 20,
    qlnOpcode_PreviousFrame = 21,
    qlnOpcode_Load = 22,
    qlnOpcode_Store = 23,
    qlnOpcode_LoadMember = 24,
    qlnOpcode_SetMember = 25,
    qlnOpcode_AddToConstantPool = 26,
    qlnOpcode_DefineLocal = 27,
    qlnOpcode_GotoFrame = 28,
    qlnOpcode_GotoLabel = 29,
    qlnOpcode_CallFunction = 30,
    qlnOpcode_CallMethod = 31,
    qlnOpcode_DefineFunction = 32,
    qlnOpcode_Duplicate = 33,
    qlnOpcode_GotoFrameStackBased = 34,
    qlnOpcode_ClearConstantPool = 35,
    qlnOpcode_ToString = 36,
    qlnOpcode_Trace = 37,
    // Instructions the translator puts in place of common sequences, each doing exactly what the
    // sequence does: PUSH Constant n and LOAD; the Less, Greater and Increment expansions; NOT
    // and JUMPIF.
    qlnOpcode_LoadConstant = 38,
    qlnOpcode_Less = 39,
    qlnOpcode_Greater = 40,
    qlnOpcode_Increment = 41,
    qlnOpcode_JumpIfNot = 42,
    // Heads of sequences on locals, without operands: the sequence follows the head and runs as
    // it stands unless the machine does it all at once in place (see pdrInline_LocalTest):
    // LOADCONSTANT a, PUSH k, LESS or GREATER, JUMPIFNOT; PUSH Constant d, LOADCONSTANT a,
    // LOADCONSTANT b, ADD, STORE; PUSH Constant d, LOADCONSTANT a, INCREMENT, STORE.
    qlnOpcode_LocalTest = 43,
    qlnOpcode_LocalAdd = 44,
    qlnOpcode_LocalIncrement = 45,
    qlnOpcode_First = qlnOpcode_Stop,
    qlnOpcode_Last = qlnOpcode_LocalIncrement
};

// GOTOFRAMESTACKBASED flag bits.
constexpr uint8_t qlnGotoFlag_Play = 1;
constexpr uint8_t qlnGotoFlag_SceneBias = 2;

// A name without blanks (a function name; may be empty): one token of listing text, the text
// and its 0 in byte code.
class qlnNameCodec : public pdrStringCodec
{
public:
    bool TakesRestOfLine() const override { return false; }
};

// The flags of GOTOFRAMESTACKBASED: "PLAY" when bit 0 is set, else "STOP"; a 16-bit scene bias
// follows when bit 1 is set. Listing text "PLAY 2" assembles to flags 3 and bias 2.
class qlnGotoFlagsCodec : public pdrOperandCodec
{
public:
    qlnGotoFlagsCodec();
    bool Encode(std::string_view token, std::vector<uint8_t>& bytes, const pdrOperandCodec*& next) const override;
    const pdrOperandCodec* Format(const uint8_t*& cursor, const uint8_t* end, std::string& text) const override;
    const pdrOperandCodec* Swap(uint8_t*& cursor, const uint8_t* end) const override;
    bool TakesRestOfLine() const override { return true; }

private:
    pdrUInt16Codec m_bias;
};

// The parameter list of DEFINEFUNCTION: a 16-bit count n, n register bytes, then n parameter
// names (texts, empty for none); listed as the count and the bytes in decimal, then the names when
// any is given ("" for an empty one among them). A list without names assembles to n empty ones.
// Swap walks the elements by the count as converted (the list of code from a machine of the other
// byte order).
class qlnRegisterListCodec : public pdrOperandCodec
{
public:
    bool Encode(std::string_view token, std::vector<uint8_t>& bytes, const pdrOperandCodec*& next) const override;
    const pdrOperandCodec* Format(const uint8_t*& cursor, const uint8_t* end, std::string& text) const override;
    const pdrOperandCodec* Swap(uint8_t*& cursor, const uint8_t* end) const override;
    bool TakesRestOfLine() const override { return true; }
};

class qlnLanguage : public pdrLanguage
{
public:
    static constexpr uint32_t OperationCount = qlnOpcode_Last - qlnOpcode_First + 1;

    qlnLanguage();
    ~qlnLanguage() override;

    // Installs the handlers of opcodes 18 to 45 (an empty entry reports the opcode as unrecognised).
    void RegisterOperations(pdrVirtualMachine& machine) override;
    // Clears the language's current-target values after a script run.
    virtual void ResetRunState() {}

    // The handler table RegisterOperations installs (the UI script operations below until replaced).
    static void SetOperation(uint8_t opcode, pdrOpcodeHandler handler);
    static pdrOpcodeHandler GetOperation(uint8_t opcode);

    // The UI script operations, opcodes 18 to 45 in order. Each finds the instruction pointer on
    // its first inline operand and leaves it on the next instruction.
    static void OperationStop(pdrCallContext& context);
    static void OperationPlay(pdrCallContext& context);
    static void OperationNextFrame(pdrCallContext& context);
    static void OperationPreviousFrame(pdrCallContext& context);
    static void OperationLoad(pdrCallContext& context);
    static void OperationStore(pdrCallContext& context);
    static void OperationLoadMember(pdrCallContext& context);
    static void OperationSetMember(pdrCallContext& context);
    static void OperationAddToConstantPool(pdrCallContext& context);
    static void OperationDefineLocal(pdrCallContext& context);
    static void OperationGotoFrame(pdrCallContext& context);
    static void OperationGotoLabel(pdrCallContext& context);
    static void OperationCallFunction(pdrCallContext& context);
    static void OperationCallMethod(pdrCallContext& context);
    static void OperationDefineFunction(pdrCallContext& context);
    static void OperationDuplicate(pdrCallContext& context);
    static void OperationGotoFrameStackBased(pdrCallContext& context);
    static void OperationClearConstantPool(pdrCallContext& context);
    static void OperationToString(pdrCallContext& context);
    static void OperationTrace(pdrCallContext& context);
    static void OperationLoadConstant(pdrCallContext& context);
    static void OperationLess(pdrCallContext& context);
    static void OperationGreater(pdrCallContext& context);
    static void OperationIncrement(pdrCallContext& context);
    static void OperationJumpIfNot(pdrCallContext& context);
    // The heads of local sequences: nothing (the sequence after the head does the work).
    static void OperationLocalSequence(pdrCallContext& context);
};

// The names popped by the last LOAD and the last LOADMEMBER (CALLMETHOD puts Null back), for
// messages only. Null at start-up.
extern pdrOperand qlnLastLoadName;
extern pdrOperand qlnLastMemberName;
