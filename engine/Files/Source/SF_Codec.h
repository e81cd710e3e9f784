// Byte codecs of the serialiser's file layer: the Huffman codec and the
// marker-byte LZ codec with its variable-length numbers. Every encoder and
// decoder is told the room it has and never writes past it.
#pragma once

#include <cstddef>
#include <cstdint>

// Huffman: a tree written as bits, then each byte's code (most significant bit
// first). Answers the bytes written; 0 for empty input, a code longer than 32
// bits or output that does not fit capacity.
uint32_t sfHuffman_Encode(const uint8_t* input, uint32_t length, uint8_t* output, uint32_t capacity);
// Decodes count symbols into output (room for count bytes). Answers the bytes
// output, or -1 for a malformed tree. Bits past the input read as zero.
int32_t sfHuffman_Decode(const uint8_t* input, uint32_t inputSize, uint8_t* output, uint32_t count);
// Decodes up to capacity symbols, stopping before the first whose code does
// not lie wholly inside the input (the encoder pads the last byte so that its
// free bits complete no code unless every code is that short). Answers the
// bytes output, or -1 for a malformed tree.
int32_t sfHuffman_DecodeWholeCodes(const uint8_t* input, uint32_t inputSize, uint8_t* output, uint32_t capacity);
// Drops the first skip symbols, then outputs up to count; stops at the end of
// the input. Answers the bytes output, or -1 for a malformed tree.
int32_t sfHuffman_DecodeSkip(const uint8_t* input, uint32_t inputSize, uint8_t* output, uint32_t skip,
                             uint32_t count);

// Variable-length numbers: big-endian groups of 7 bits, bit 7 set on every byte
// but the last. Write answers the bytes (1 to 5); Read answers the bytes taken,
// 0 when the number is cut off by available or longer than 32 bits.
uint32_t sfVarint_Write(uint32_t value, uint8_t* output);
uint32_t sfVarint_Read(uint32_t* value, const uint8_t* input, size_t available);

// LZ: needs the codec work area for at least length positions. Answers the
// output length, 0 when it cannot compress (no work area, length 0, no room).
uint32_t sfLz_Compress(const uint8_t* input, uint8_t* output, uint32_t length, uint32_t capacity);
// Answers the output length; 0 with an error logged for malformed input or
// output that does not fit capacity.
uint32_t sfLz_Decompress(const uint8_t* input, uint8_t* output, uint32_t inputLength, uint32_t capacity);
// The most bytes sfLz_Compress can produce for length input bytes.
uint32_t sfLz_CompressBound(uint32_t length);

// The shared work area of the LZ encoder: (count + 65536) 32-bit words.
void sfCodec_AllocWorkArea(uint32_t count);
void sfCodec_FreeWorkArea();
uint32_t sfCodec_GetWorkAreaCount();
