#pragma once
// The input layout of the kit stream fuzz targets, shared with the seed writer:
//   byte stream: [flags][op count][ops...][payload]; flag 1: the payload is a message (header
//                included), flag 2: the connection carries Latin-1;
//   bit stream:  [op count][ops...][payload].
// Each op reads one value of the kind it names from the payload.

#include <cstdint>

enum ksByteOp : uint8_t
{
    ksByteOp_U8,
    ksByteOp_U16,
    ksByteOp_U32,
    ksByteOp_U64,
    ksByteOp_Bool,
    ksByteOp_Time,
    ksByteOp_Result,
    ksByteOp_String,
    ksByteOp_CStringSmall,  // a character array of 8
    ksByteOp_CStringLarge,  // a character array of 64
    ksByteOp_Buffer,        // the length form
    ksByteOp_Count,         // a list of 32-bit values
    ksByteOp_QBuffer,       // messages only
    ksByteOp_Embedded,      // messages only: an embedded message, then a string and a value of it
    ksByteOp_Tail,          // messages only: the tail form, the rest of the message
    ksByteOp_Kinds
};

enum ksBitOp : uint8_t
{
    ksBitOp_Bit,
    ksBitOp_Byte,
    ksBitOp_U32,
    ksBitOp_Bits13,
    ksBitOp_Buffer,
    ksBitOp_Nested,  // a bit stream in the Buffer form, then a value of it
    ksBitOp_Kinds
};

constexpr uint8_t ksFlag_Message = 1;
constexpr uint8_t ksFlag_Latin1 = 2;
