#pragma once
// Adler-32 checksums as zlib computes them: a new checksum starts at 1, and a checksum of
// several pieces is the checksum of the first continued over the rest.

#include <cstddef>
#include <cstdint>

uint32_t utlAdler32(uint32_t start, const void* bytes, size_t length);
