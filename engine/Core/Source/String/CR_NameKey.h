// CRC-32 and the engine's name keys.
//
// A name key is the CRC-32 of an engine path lower-cased (A-Z only), with
// backslashes turned into "/" and runs of separators collapsed to one "/".
// Tables of contents, WAD indices and dictionaries all use these functions so
// that the same path gives the same key everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

// The 256-entry table of the standard reflected CRC-32 (polynomial 0x04C11DB7).
extern const uint32_t crCrc32_Table[256];

// The 256-byte fold map: A-Z to a-z and "\" to "/"; every other byte maps to
// itself.
extern const unsigned char crNameKey_FoldMap[256];

// Continues a CRC-32 over length bytes. state starts at 0xFFFFFFFF; the final
// CRC is ~state.
uint32_t crCrc32_Update(uint32_t state, const void* data, size_t length);
// The same with every byte mapped through a 256-byte table first.
uint32_t crCrc32_UpdateMapped(uint32_t state, const void* data, size_t length, const unsigned char* map);

// Standard CRC-32 of length bytes (crCrc32_Compute("abc", 3) == 0x352441C2).
inline uint32_t crCrc32_Compute(const void* data, size_t length)
{
    return ~crCrc32_Update(0xFFFFFFFFu, data, length);
}

// CRC-32 of a zero-terminated text with every byte mapped through map first;
// the text's length (up to the terminator) is stored in *outLength when it is
// not null.
uint32_t crCrc32_ComputeMapped(const char* text, const unsigned char* map, uint32_t* outLength);

// Name key of a zero-terminated engine path (see above). A null path gives the
// key of the empty path (0).
uint32_t crNameKey_FromPath(const char* path);

// Name key of the first length bytes of path (stops early at a terminator).
uint32_t crNameKey_FromPathN(const char* path, size_t length);

// The same with a seed: the low byte of seed is XORed into the first character
// of the normalised name before hashing (tables of contents name their seed).
uint32_t crNameKey_FromPathSeeded(const char* path, size_t length, uint32_t seed);
