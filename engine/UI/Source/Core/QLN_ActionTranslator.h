#pragma once
// The translator of Flash action records into UI byte code. Records are given in stream order,
// each as its action code and the data after the record header (for codes of 0x80 and above the
// header holds a 16-bit length). Branch and function-end targets are action offsets; their
// 16-bit output slots are filled once the target record is reached.
//
// Every read stays inside its record and every write inside the output: a record shorter than
// its fields, an output that cannot hold the code, a branch whose target never comes and an
// offset past 16 bits fail the translation with an error naming the action offset.
// Unsupported action codes and push types are reported and translation goes on.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// The name of a Flash action code; "Unknown" for a code not in the table.
const char* qlnActionCodeName(uint8_t code);

// The 0-terminated text at the cursor (inside end); the cursor moves past the 0. False, and the
// cursor unchanged, when there is no 0 before end.
bool qlnReadActionString(const uint8_t*& cursor, const uint8_t* end, const char*& text);

class qlnActionTranslator
{
public:
    // Starts a stream: input offset 0, the output base, every map emptied, no failure, and no
    // branch targets known (so every record keeps its own instructions).
    void Reset(uint8_t* outputBase);
    // The input offsets every branch of the stream leads to: a GetVariable record that is not
    // one of them joins the push of a pool entry before it into one LOADCONSTANT, an If record
    // the NOT before it into one JUMPIFNOT.
    void SetBranchTargets(std::vector<uint32_t> targets);

    // Emits the instructions of one record at the cursor and advances it; false once the
    // translation has failed (nothing more is written).
    bool TranslateAction(uint8_t code, const uint8_t* data, uint32_t length, uint8_t*& cursor, const uint8_t* end);

    // Fills the output slot (an output offset) with the output offset of the record at the
    // target, now when it was translated, else when it is reached.
    void ResolveBranch(uint32_t target, uint32_t slot);

    // Ends the stream: false (reported) when a branch or function end still waits for a record.
    bool Finish();

    bool HasFailed() const { return m_failed; }
    uint32_t GetInputOffset() const { return m_inputOffset; }

private:
    class Output;

    static constexpr uint32_t kNoOffset = UINT32_MAX;

    bool Fail(const char* reason);
    bool JoinsAt(uint32_t offset) const;
    bool WriteSlot(uint32_t slot, uint32_t value);
    bool EmitPush(uint8_t type, const uint8_t*& read, const uint8_t* readEnd, Output& out);
    bool EmitConstantPool(const uint8_t* read, const uint8_t* readEnd, Output& out);
    bool EmitBranch(uint8_t opcode, const uint8_t* read, const uint8_t* readEnd, Output& out, uint32_t notEnd = kNoOffset);
    bool EmitDefineFunction(bool second, const uint8_t* read, const uint8_t* readEnd, Output& out);
    // Notes that an instruction starts at the output offset.
    void MarkInstruction(uint32_t offset);
    bool IsMarked(uint32_t offset) const;
    // Where the code written last ends in a sequence on locals that starts at an instruction and
    // that no branch enters after its start: the head of that sequence goes in before it.
    void JoinLocalSequence(Output& out);
    // Literal operands worked out now: PUSH of two integers and ADD, LESS or GREATER become the
    // PUSH of the result where no branch enters after the first PUSH.
    void FoldLiterals(Output& out);
    // Whether a branch of the stream lands inside the output from start (excluded) to the cursor.
    bool BranchEnters(uint32_t start, uint32_t end) const;
    // Moves everything from the output offset on by the count (positive: room made there;
    // negative: bytes taken out there), with every offset the translator keeps into it.
    bool Shift(Output& out, uint32_t at, int32_t count);

    uint32_t m_inputOffset = 0;
    // The offset of the record being translated (named by errors).
    uint32_t m_recordOffset = 0;
    uint8_t* m_base = nullptr;
    bool m_failed = false;
    std::map<uint32_t, uint32_t> m_offsets;
    std::map<uint32_t, std::vector<uint32_t>> m_fixups;
    // Function ends by input offset: the end-offset slots of the functions that end there, in
    // definition order (the innermost last).
    std::map<uint32_t, std::vector<uint32_t>> m_functionEnds;
    // The branch targets, sorted; null when unknown.
    std::unique_ptr<std::vector<uint32_t>> m_branchTargets;
    // The output offset just after the push of a pool entry that ended the last record, else kNoOffset.
    uint32_t m_constantPushEnd = kNoOffset;
    // The output offset just after a NOT that ended the last record, else kNoOffset.
    uint32_t m_notEnd = kNoOffset;
    // The output offsets of the latest instruction starts, the newest last.
    static constexpr uint32_t kMarks = 8;
    uint32_t m_marks[kMarks] = {};
    uint32_t m_markCount = 0;
};

// A whole action stream (records of a code byte, for codes of 0x80 and above a 16-bit length,
// then the data; a 0 code or the data's end ends the stream) into code: the records' byte code
// and a closing END. False, code empty, when the translation failed or a record is cut by the end.
bool qlnTranslateActionStream(const uint8_t* stream, uint32_t size, std::vector<uint8_t>& code,
                              uint32_t capacity = 0xFFFF);
