/*
 * Computes a running checksum from two sums packed into one word, with the byte sum in the low
 * half and the sum of its successive values in the high half. Passing a result back as start
 * continues it.
 */
#include "UTL_Adler32.h"

namespace
{
constexpr uint32_t k_modulus = 65521;
// The most bytes that can be summed before the 32-bit sums must be reduced.
constexpr size_t k_runLength = 5552;
}  // namespace

uint32_t utlAdler32(uint32_t start, const void* bytes, size_t length)
{
    if (bytes == nullptr)
        return 1;
    uint32_t a = start & 0xffff;
    uint32_t b = start >> 16;
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    while (length > 0)
    {
        size_t run = length < k_runLength ? length : k_runLength;
        length -= run;
        for (; run >= 8; run -= 8, at += 8)
        {
            a += at[0]; b += a;
            a += at[1]; b += a;
            a += at[2]; b += a;
            a += at[3]; b += a;
            a += at[4]; b += a;
            a += at[5]; b += a;
            a += at[6]; b += a;
            a += at[7]; b += a;
        }
        for (; run > 0; --run, ++at)
        {
            a += *at;
            b += a;
        }
        // From start 1, the bytes 97, 98, 99 give a = 98, 196, 295 and b = 98, 294, 589, so the
        // result is 0x024D0127.
        a %= k_modulus;
        b %= k_modulus;
    }
    return (b << 16) | a;
}
