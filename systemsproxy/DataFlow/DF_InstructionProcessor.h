#pragma once
// The dataflow instruction processor: runs an instruction stream (the contents of a pipe
// buffer: a 32-bit byte count, then the data) that binds stores to eight entry slots, runs
// per-element functions over them under a run list, sets small constants and bumps counters.
//
// The data starts with an 8-byte header: the address of the completion counter (a 32-bit
// counter, incremented once the stream has run) in what were two 32-bit words. Then
// instructions: a 32-bit opcode and its operands. Every read stays inside the byte count: a
// stream that runs out before its end opcode stops with an error.

#include "systemsproxy/DataFlow/DF_Store.h"

#include <cstdint>

struct JobType;
struct vnPipeReadView;

enum dfOpcode : uint32_t
{
    dfOpcode_SetConstant = 1,     // constant ID, value
    dfOpcode_SetConstantAlt = 2,  // as 1
    dfOpcode_Bind = 3,            // descriptor (32 bytes), entry index, unused word
    dfOpcode_Skip4 = 4,           // one word, skipped
    dfOpcode_Execute = 5,         // execute header (48 bytes), then the run list when one follows
    dfOpcode_Unbind = 6,          // as 3: clears the entry slot
    dfOpcode_Marker = 7,          // one word, skipped
    dfOpcode_IncrementCounter = 8,// counter address (two words)
    dfOpcode_EndOperation = 9,    // none
    dfOpcode_CustomData = 10,     // size word S (counting itself), then S - 4 bytes rounded up to words
    dfOpcode_EndStream = 11,      // none
};

constexpr uint32_t dfProcessor_EntryCount = 8;
constexpr uint32_t dfStream_HeaderSize = 8;

// Update results.
constexpr int32_t dfUpdate_Continue = 0;
constexpr int32_t dfUpdate_EndOperation = 1;
constexpr int32_t dfUpdate_EndStream = 2;

struct dfExecuteHeader;

// Per-element functions. An operation with N inputs calls a function of N element pointers
// (dfElementFunctionN); one without inputs calls a dfElementFunction0 once. The header holds
// the function as a plain code pointer; dfExecute casts it back to the type of its N.
typedef void (*dfFunction)();
typedef void (*dfElementFunction0)(const dfExecuteHeader* header, const dfRunList* runList,
                                   const dfStoreDescriptor* entries);

// Execute header flags.
constexpr uint16_t dfExecute_NoRunList = 1; // no list follows: every one of the L elements is processed

// Twelve 32-bit words; the function pointer fills words 0-1 on 64-bit.
struct dfExecuteHeader
{
    dfFunction function;     // words 0-1
    uint32_t length;         // word 2: run-list bytes, or the element count without a list
    uint16_t inputCount;     // word 3: N (0 to 8) ...
    uint16_t flags;          // ... and dfExecute_ flags
    uint32_t entries[dfProcessor_EntryCount]; // words 4-11: the entry slot of each input
};
static_assert(sizeof(dfExecuteHeader) == 48);

struct dfInstructionProcessor
{
    const uint8_t* data;     // the stream's data (after its byte count)
    uint32_t size;           // bytes of data
    uint32_t offset;         // read offset into the data
    dfStoreDescriptor entries[dfProcessor_EntryCount];
    int32_t* completionCounter;
    bool failed;             // the stream was malformed; Update only answers dfUpdate_EndStream
};

// One decoded instruction (what Update acts on).
struct dfInstruction
{
    uint32_t opcode;
    uint32_t constantID;          // 1, 2
    uint32_t constantValue;       // 1, 2
    dfStoreDescriptor descriptor; // 3, 6
    uint32_t entry;               // 3, 6
    dfExecuteHeader header;       // 5
    const uint8_t* runBytes;      // 5: header.length run bytes, null when the header says none follow
    int32_t* counter;             // 8
    uint32_t customSize;          // 10
    const uint8_t* customData;    // 10: (customSize - 4) bytes rounded up to words, when customSize > 4
};

// Takes a stream (a pipe buffer: byte count, then data). With a capacity the byte count must
// not exceed it. Reads the 8-byte header; false (and a failed processor) when it is malformed.
bool dfInstructionProcessor_Init(dfInstructionProcessor* processor, const void* stream);
bool dfInstructionProcessor_Init(dfInstructionProcessor* processor, const void* stream, uint32_t capacity);
// Copies size bytes at the read offset and advances; false (failed) when they are not all there.
bool dfInstructionProcessor_ReadBytes(dfInstructionProcessor* processor, void* destination, uint32_t size);
// Skips words 0 and 9, consumes the block's opcode, reads its 32-bit length and copies that
// many bytes. The length, or -1 when the block does not fit the stream or the destination.
int32_t dfInstructionProcessor_ReadBlock(dfInstructionProcessor* processor, void* destination, uint32_t capacity);
// Reads one instruction; false (failed, with an error) when it runs past the stream's end
// or names an entry slot that does not exist.
bool dfInstructionProcessor_Decode(dfInstructionProcessor* processor, dfInstruction* instruction);
// Executes one instruction: dfUpdate_Continue, dfUpdate_EndOperation or dfUpdate_EndStream.
int32_t dfInstructionProcessor_Update(dfInstructionProcessor* processor);
// Runs an execute: steps the entries' element pointers under the run list and calls the
// function. False (nothing called) when the list reaches past input 0's elements.
bool dfInstructionProcessor_Execute(const dfExecuteHeader* header, const uint8_t* runBytes,
                                    const dfStoreDescriptor* entries);

// The kernel's whole run: Init, Update until the end, then the interlocked increment of the
// completion counter.
void dfInstructionProcessor_RunStream(const void* stream, uint32_t capacity);
// The same as a pooled-pipe consumer (the read view's buffer is the stream).
void dfInstructionProcessor_Consume(vnPipeReadView* view, uint32_t value);
// Job running the stream whose buffer is in pointer word 0 and capacity in scalar word 24.
extern const JobType dfInstructionStreamJob;
