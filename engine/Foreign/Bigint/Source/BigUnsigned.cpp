/*
 * Implements the arithmetic on a word array described by m_capacity, m_length and m_blocks. A
 * worker such as add or multiply sizes its own buffer with allocate, writes the result words and
 * leaves a length whose top word is nonzero, because comparison and later calculations rely on
 * that. Since allocate may throw the old words away, a result object that is also an operand first
 * computes into a temporary. The compound and binary operators mostly choose the result object and
 * call a worker; division and modulo share divideWithRemainder, which yields both results at once.
 */
#include "BigUnsigned.h"

#include "Tracing/CR_Log.h"

#include <climits>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// Storage

void BigUnsigned::allocate(Index count)
{
    // Capacity never shrinks, so a smaller request keeps the buffer, and a request for 0 words
    // allocates nothing even while m_blocks is null. m_length is left to the caller.
    if (count <= m_capacity)
        return;
    delete[] m_blocks;
    m_blocks = new Blk[count];
    m_capacity = count;
}

void BigUnsigned::allocateAndCopy(Index count)
{
    if (count <= m_capacity)
        return;
    Blk* blocks = new Blk[count];
    // memcpy must not get a null source even for 0 bytes, and a fresh object has m_blocks null.
    if (m_length)
        std::memcpy(blocks, m_blocks, m_length * sizeof(Blk));
    delete[] m_blocks;
    m_blocks = blocks;
    m_capacity = count;
}

// Needed after operations that can cancel high words: [5, 0, 0] goes from length 3 to 1, and all
// zeros end at length 0, the one form of zero.
void BigUnsigned::zapLeadingZeros()
{
    while (m_length > 0 && m_blocks[m_length - 1] == 0)
        --m_length;
}

void BigUnsigned::setFromU64(uint64_t value)
{
    m_length = 0;
    if (value == 0)
        return;
    // 0x100000002 is stored as [2, 1], while 7 takes just [7], so no trimming is needed
    // afterwards.
    const Index words = (value >> 32) ? 2 : 1;
    allocate(words);
    m_blocks[0] = Blk(value);
    if (words == 2)
        m_blocks[1] = Blk(value >> 32);
    m_length = words;
}

// Lets callers read b << y word by word without building the shifted number. x may run up to
// b.m_length inclusive, where only the bits pushed out of the top word remain; y must be below N.
// With b = [0x80000001] and y = 4, word 0 is 0x10 and word 1 is 8.
BigUnsigned::Blk BigUnsigned::getShiftedBlock(const BigUnsigned& b, Index x, unsigned y)
{
    // y == 0 is caught apart because shifting a 32-bit word by N - 0 = 32 is undefined in C++.
    const Blk low = (x == 0 || y == 0) ? 0 : (b.m_blocks[x - 1] >> (N - y));
    const Blk high = (x == b.m_length) ? 0 : (b.m_blocks[x] << y);
    return low | high;
}

// ---------------------------------------------------------------------------------------------
// Construction, assignment, conversion

BigUnsigned::BigUnsigned(const Blk* blocks, Index count)
{
    while (count > 0 && blocks[count - 1] == 0)
        --count;
    if (count == 0)
        return;
    allocate(count);
    std::memcpy(m_blocks, blocks, count * sizeof(Blk));
    m_length = count;
}

BigUnsigned::BigUnsigned(const BigUnsigned& other)
{
    *this = other;
}

BigUnsigned& BigUnsigned::operator=(const BigUnsigned& other)
{
    if (this == &other)
        return *this;
    // The words are copied, never shared, so each object frees its own buffer. A buffer that is
    // large enough is reused.
    m_length = 0;
    if (other.m_length)
    {
        allocate(other.m_length);
        std::memcpy(m_blocks, other.m_blocks, other.m_length * sizeof(Blk));
        m_length = other.m_length;
    }
    return *this;
}

BigUnsigned::~BigUnsigned()
{
    delete[] m_blocks;
}

BigUnsigned::BigUnsigned(unsigned long value)
{
    setFromU64(value);
}

BigUnsigned::BigUnsigned(unsigned int value)
{
    setFromU64(value);
}

BigUnsigned::BigUnsigned(unsigned short value)
{
    setFromU64(value);
}

BigUnsigned::BigUnsigned(long value)
{
    if (value < 0)
        crLog_Error("BigUnsigned::BigUnsigned(long): Cannot construct a BigUnsigned from a negative number");
    else
        setFromU64(uint64_t(value));
}

BigUnsigned::BigUnsigned(int value)
{
    if (value < 0)
        crLog_Error("BigUnsigned::BigUnsigned(int): Cannot construct a BigUnsigned from a negative number");
    else
        setFromU64(uint64_t(value));
}

BigUnsigned::BigUnsigned(short value)
{
    if (value < 0)
        crLog_Error("BigUnsigned::BigUnsigned(short): Cannot construct a BigUnsigned from a negative number");
    else
        setFromU64(uint64_t(value));
}

namespace
{
// The value when it is at most limit; else logs the message and gives 0.
uint64_t Converted(const BigUnsigned& value, uint64_t limit, const char* message)
{
    // With a nonzero top word, three words or more mean at least 2^64, which no limit admits. The
    // test also keeps the assembly below from silently dropping words.
    if (value.getLength() > 2)
    {
        crLog_Error("%s", message);
        return 0;
    }
    // getBlock gives 0 past the length, so zero and one-word values need no case of their own. [2,
    // 1] becomes 2 + 2^32 = 4294967298.
    const uint64_t v = uint64_t(value.getBlock(0)) | (uint64_t(value.getBlock(1)) << 32);
    if (v > limit)
    {
        crLog_Error("%s", message);
        return 0;
    }
    return v;
}
}  // namespace

BigUnsigned::operator unsigned long() const
{
    return (unsigned long)Converted(*this, ULONG_MAX, "BigUnsigned::operator unsigned long: Value is too big for an unsigned long");
}

BigUnsigned::operator long() const
{
    return long(Converted(*this, LONG_MAX, "BigUnsigned::operator long: Value is too big for a long"));
}

BigUnsigned::operator unsigned int() const
{
    return unsigned(Converted(*this, UINT_MAX, "BigUnsigned::operator unsigned int: Value is too big for an unsigned int"));
}

BigUnsigned::operator int() const
{
    return int(Converted(*this, INT_MAX, "BigUnsigned::operator int: Value is too big for an int"));
}

BigUnsigned::operator unsigned short() const
{
    return (unsigned short)Converted(*this, USHRT_MAX,
                                     "BigUnsigned::operator unsigned short: Value is too big for an unsigned short");
}

BigUnsigned::operator short() const
{
    return short(Converted(*this, SHRT_MAX, "BigUnsigned::operator short: Value is too big for a short"));
}

// ---------------------------------------------------------------------------------------------
// Comparison

int BigUnsigned::compareTo(const BigUnsigned& other) const
{
    // As top words are nonzero, the longer number is the larger. At equal length the highest
    // differing word decides: [9, 1] is below [0, 2].
    if (m_length != other.m_length)
        return m_length < other.m_length ? -1 : 1;
    for (Index i = m_length; i-- > 0;)
        if (m_blocks[i] != other.m_blocks[i])
            return m_blocks[i] < other.m_blocks[i] ? -1 : 1;
    return 0;
}

bool BigUnsigned::operator==(const BigUnsigned& other) const
{
    if (m_length != other.m_length)
        return false;
    for (Index i = 0; i < m_length; ++i)
        if (m_blocks[i] != other.m_blocks[i])
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Arithmetic

// An operation whose result object is one of its operands works on a temporary.
#define BIGUNSIGNED_ALIASED(op, a, b)         \
    if (this == &(a) || this == &(b))         \
    {                                         \
        BigUnsigned temporary;                \
        temporary.op(a, b);                   \
        *this = temporary;                    \
        return;                               \
    }

// Each 64-bit sum leaves its low half as the result word and its high half as the carry.
// [0xFFFFFFFF] + [1] gives 0x100000000, so word 0 is 0 and the carry 1 becomes the new top word:
// [0, 1].
void BigUnsigned::add(const BigUnsigned& a, const BigUnsigned& b)
{
    BIGUNSIGNED_ALIASED(add, a, b)
    if (a.m_length == 0)
    {
        *this = b;
        return;
    }
    if (b.m_length == 0)
    {
        *this = a;
        return;
    }
    const BigUnsigned& longer = a.m_length >= b.m_length ? a : b;
    const BigUnsigned& shorter = a.m_length >= b.m_length ? b : a;
    // The extra word is needed because the final carry is stored even when it is 0; m_length
    // counts it only when it is set.
    allocate(longer.m_length + 1);
    Blk carry = 0;
    Index i = 0;
    for (; i < shorter.m_length; ++i)
    {
        const uint64_t sum = uint64_t(longer.m_blocks[i]) + shorter.m_blocks[i] + carry;
        m_blocks[i] = Blk(sum);
        carry = Blk(sum >> 32);
    }
    for (; i < longer.m_length; ++i)
    {
        const uint64_t sum = uint64_t(longer.m_blocks[i]) + carry;
        m_blocks[i] = Blk(sum);
        carry = Blk(sum >> 32);
    }
    m_blocks[i] = carry;
    m_length = carry ? i + 1 : i;
}

void BigUnsigned::subtract(const BigUnsigned& a, const BigUnsigned& b)
{
    BIGUNSIGNED_ALIASED(subtract, a, b)
    if (b.m_length == 0)
    {
        *this = a;
        return;
    }
    // This must come before the loop, which drops its last borrow. a >= b guarantees that this
    // borrow is 0.
    if (a.compareTo(b) < 0)
    {
        crLog_Error("BigUnsigned::subtract: Negative result in unsigned calculation");
        setToZero();
        return;
    }
    allocate(a.m_length);
    Blk borrow = 0;
    for (Index i = 0; i < a.m_length; ++i)
    {
        // 64 bits are needed since a word plus the borrow can reach 2^32. For [0, 1] - [1], word 0
        // wraps to 0xFFFFFFFF with borrow 1, word 1 becomes 0, and trimming leaves [0xFFFFFFFF].
        const uint64_t subtrahend = uint64_t(b.getBlock(i)) + borrow;
        const uint64_t difference = uint64_t(a.m_blocks[i]) - subtrahend;
        m_blocks[i] = Blk(difference);
        borrow = subtrahend > a.m_blocks[i] ? 1 : 0;
    }
    m_length = a.m_length;
    zapLeadingZeros();
}

// Binary long multiplication: for each set bit of a, b shifted to that bit is added to the running
// result. a = 5 has bits 0 and 2 set, so 5 x 3 is 3 + 12 = 15.
void BigUnsigned::multiply(const BigUnsigned& a, const BigUnsigned& b)
{
    BIGUNSIGNED_ALIASED(multiply, a, b)
    if (a.m_length == 0 || b.m_length == 0)
    {
        setToZero();
        return;
    }
    // A product fits in the two lengths together, and no partial sum exceeds the product, so the
    // carries below cannot run past the buffer. The words must start at 0 because the loop adds
    // into them.
    m_length = a.m_length + b.m_length;
    allocate(m_length);
    std::memset(m_blocks, 0, m_length * sizeof(Blk));
    for (Index i = 0; i < a.m_length; ++i)
        for (unsigned bit = 0; bit < N; ++bit)
        {
            if (!(a.m_blocks[i] & (Blk(1) << bit)))
                continue;
            // b shifted by the bit, added at word i.
            Blk carry = 0;
            Index k = i;
            // j goes one past b's top word to pick up the bits shifted out of it. The highest k
            // here is a.m_length - 1 + b.m_length, the last word.
            for (Index j = 0; j <= b.m_length; ++j, ++k)
            {
                const uint64_t sum = uint64_t(m_blocks[k]) + getShiftedBlock(b, j, bit) + carry;
                m_blocks[k] = Blk(sum);
                carry = Blk(sum >> 32);
            }
            for (; carry; ++k)
            {
                const uint64_t sum = uint64_t(m_blocks[k]) + carry;
                m_blocks[k] = Blk(sum);
                carry = Blk(sum >> 32);
            }
        }
    zapLeadingZeros();
}

// Words beyond the shorter operand would be ANDed with 0, so they are not formed. Trimming is
// still needed: [1, 4] & [1, 3] gives [1, 0], which becomes [1].
void BigUnsigned::bitAnd(const BigUnsigned& a, const BigUnsigned& b)
{
    BIGUNSIGNED_ALIASED(bitAnd, a, b)
    const Index length = a.m_length < b.m_length ? a.m_length : b.m_length;
    allocate(length);
    for (Index i = 0; i < length; ++i)
        m_blocks[i] = a.m_blocks[i] & b.m_blocks[i];
    m_length = length;
    zapLeadingZeros();
}

void BigUnsigned::bitOr(const BigUnsigned& a, const BigUnsigned& b)
{
    BIGUNSIGNED_ALIASED(bitOr, a, b)
    const Index length = a.m_length > b.m_length ? a.m_length : b.m_length;
    allocate(length);
    for (Index i = 0; i < length; ++i)
        m_blocks[i] = a.getBlock(i) | b.getBlock(i);
    // No trimming: OR cannot clear bits, so the longer operand's nonzero top word stays nonzero.
    m_length = length;
}

void BigUnsigned::bitXor(const BigUnsigned& a, const BigUnsigned& b)
{
    BIGUNSIGNED_ALIASED(bitXor, a, b)
    const Index length = a.m_length > b.m_length ? a.m_length : b.m_length;
    allocate(length);
    // getBlock pads the shorter operand with zeros. Equal top words cancel, so x ^ x trims down to
    // zero.
    for (Index i = 0; i < length; ++i)
        m_blocks[i] = a.getBlock(i) ^ b.getBlock(i);
    m_length = length;
    zapLeadingZeros();
}

void BigUnsigned::bitShiftLeft(const BigUnsigned& a, unsigned bits)
{
    if (this == &a)
    {
        BigUnsigned temporary;
        temporary.bitShiftLeft(a, bits);
        *this = temporary;
        return;
    }
    if (a.m_length == 0)
    {
        setToZero();
        return;
    }
    // A shift by 70 is 2 whole words and 6 bits. The length allows one more word for bits pushed
    // out of a's top word.
    const Index words = bits / N;
    const unsigned shift = bits % N;
    m_length = a.m_length + words + 1;
    allocate(m_length);
    for (Index i = 0; i < words; ++i)
        m_blocks[i] = 0;
    for (Index j = 0, i = words; j <= a.m_length; ++j, ++i)
        m_blocks[i] = getShiftedBlock(a, j, shift);
    // One step is enough: if nothing spilled over, the word below holds a's whole top word,
    // shifted without loss.
    if (m_blocks[m_length - 1] == 0)
        --m_length;
}

void BigUnsigned::bitShiftRight(const BigUnsigned& a, unsigned bits)
{
    if (this == &a)
    {
        BigUnsigned temporary;
        temporary.bitShiftRight(a, bits);
        *this = temporary;
        return;
    }
    // A right shift by n is a left shift by (words x 32 - n) less the lowest words.
    const uint64_t words = (uint64_t(bits) + N - 1) / N;
    // words was rounded up, so shift lies between 0 and 31. For bits = 4, words is 1 and shift is
    // 28, and result word 0 is a[0] >> 4 joined with a[1] << 28.
    const unsigned shift = unsigned(words * N - bits);
    if (words >= uint64_t(a.m_length) + 1)
    {
        setToZero();
        return;
    }
    m_length = a.m_length + 1 - Index(words);
    allocate(m_length);
    for (Index j = Index(words), i = 0; j <= a.m_length; ++j, ++i)
        m_blocks[i] = getShiftedBlock(a, j, shift);
    if (m_length > 0 && m_blocks[m_length - 1] == 0)
        --m_length;
}

// Binary long division: from the highest quotient bit down, b shifted to that bit is subtracted
// from the remainder wherever it fits, and the bit is set. For 13 / 3, 3 << 2 = 12 fits and leaves
// 1, lower shifts do not fit, so q is 4 and the remainder 1.
void BigUnsigned::divideWithRemainder(const BigUnsigned& b, BigUnsigned& q)
{
    if (this == &q)
    {
        crLog_Error("BigUnsigned::divideWithRemainder: Cannot write quotient and remainder into the same variable");
        return;
    }
    if (this == &b || &q == &b)
    {
        // b is read at every step while this object and q are overwritten, so an aliased divisor
        // is copied first.
        const BigUnsigned divisor(b);
        divideWithRemainder(divisor, q);
        return;
    }
    // A dividend with fewer words than b is already the remainder. Division by zero ends here too,
    // with q = 0 and this object unchanged.
    if (b.m_length == 0 || m_length < b.m_length)
    {
        q.setToZero();
        return;
    }
    // The remainder gets a spare top word so that b shifted by up to 31 bits fits at every position.
    const Index dividendLength = m_length;
    allocateAndCopy(dividendLength + 1);
    m_blocks[dividendLength] = 0;
    m_length = dividendLength + 1;
    // Trial differences go here, so a subtraction that does not fit can be dropped with the
    // remainder untouched.
    Blk* scratch = new Blk[m_length];
    // i is at most dividendLength - b.m_length, so k below reaches at most dividendLength, the
    // spare word. q is zeroed because its bits are ORed in one at a time.
    q.m_length = dividendLength - b.m_length + 1;
    q.allocate(q.m_length);
    std::memset(q.m_blocks, 0, q.m_length * sizeof(Blk));
    for (Index i = q.m_length; i-- > 0;)
    {
        for (unsigned bit = N; bit-- > 0;)
        {
            // scratch = remainder - (b << bit) at word i, over as many words as the borrow runs.
            bool borrow = false;
            Index k = i;
            for (Index j = 0; j <= b.m_length; ++j, ++k)
            {
                const uint64_t subtrahend = uint64_t(getShiftedBlock(b, j, bit)) + (borrow ? 1 : 0);
                scratch[k] = Blk(uint64_t(m_blocks[k]) - subtrahend);
                borrow = subtrahend > m_blocks[k];
            }
            // The borrow runs on only through zero words. k ends one past the last word written to
            // scratch, which bounds the copy back.
            for (; borrow && k < m_length; ++k)
            {
                borrow = m_blocks[k] == 0;
                scratch[k] = m_blocks[k] - 1;
            }
            // A borrow left over means the shifted b exceeds the remainder, so this quotient bit
            // stays 0.
            if (borrow)
                continue;
            q.m_blocks[i] |= Blk(1) << bit;
            while (k > i)
            {
                --k;
                m_blocks[k] = scratch[k];
            }
        }
    }
    delete[] scratch;
    q.zapLeadingZeros();
    zapLeadingZeros();
}

#undef BIGUNSIGNED_ALIASED

// ---------------------------------------------------------------------------------------------
// Operators

BigUnsigned& BigUnsigned::operator+=(const BigUnsigned& x)
{
    add(*this, x);
    return *this;
}

BigUnsigned& BigUnsigned::operator-=(const BigUnsigned& x)
{
    subtract(*this, x);
    return *this;
}

BigUnsigned& BigUnsigned::operator*=(const BigUnsigned& x)
{
    multiply(*this, x);
    return *this;
}

BigUnsigned& BigUnsigned::operator/=(const BigUnsigned& x)
{
    // This object receives the quotient, so the dividend has to be a copy. If x is this object,
    // divideWithRemainder copies the divisor before it clears q.
    BigUnsigned remainder(*this);
    remainder.divideWithRemainder(x, *this);
    return *this;
}

BigUnsigned& BigUnsigned::operator%=(const BigUnsigned& x)
{
    BigUnsigned quotient;
    divideWithRemainder(x, quotient);
    return *this;
}

BigUnsigned& BigUnsigned::operator&=(const BigUnsigned& x)
{
    bitAnd(*this, x);
    return *this;
}

BigUnsigned& BigUnsigned::operator|=(const BigUnsigned& x)
{
    bitOr(*this, x);
    return *this;
}

BigUnsigned& BigUnsigned::operator^=(const BigUnsigned& x)
{
    bitXor(*this, x);
    return *this;
}

BigUnsigned& BigUnsigned::operator<<=(int bits)
{
    // Converted to unsigned, a negative count would become a huge shift; the value is left
    // unchanged instead.
    if (bits < 0)
    {
        crLog_Error("BigUnsigned::operator <<=(int): Negative shift amounts are not supported");
        return *this;
    }
    bitShiftLeft(*this, unsigned(bits));
    return *this;
}

BigUnsigned& BigUnsigned::operator>>=(int bits)
{
    if (bits < 0)
    {
        crLog_Error("BigUnsigned::operator >>=(int): Negative shift amounts are not supported");
        return *this;
    }
    bitShiftRight(*this, unsigned(bits));
    return *this;
}

BigUnsigned& BigUnsigned::operator++()
{
    // The carry moves on only while a word wraps to 0: [0xFFFFFFFF, 7] becomes [0, 8]. Zero has no
    // words, skips the loop and becomes [1].
    Index i = 0;
    for (; i < m_length; ++i)
        if (++m_blocks[i] != 0)
            return *this;
    // Every word carried: a new top word 1.
    allocateAndCopy(m_length + 1);
    m_blocks[m_length] = 1;
    ++m_length;
    return *this;
}

BigUnsigned& BigUnsigned::operator--()
{
    if (m_length == 0)
    {
        crLog_Error("BigUnsigned::operator --(): Cannot decrement an unsigned zero");
        return *this;
    }
    // The test sees the word before the decrement, so a 0 wraps to 0xFFFFFFFF and passes the
    // borrow on. [0, 1] becomes [0xFFFFFFFF, 0] and is then trimmed to one word.
    for (Index i = 0; i < m_length; ++i)
        if (m_blocks[i]-- != 0)
            break;
    zapLeadingZeros();
    return *this;
}

// The result r is a fresh object that cannot be an operand, so add writes straight into it without
// a temporary.
BigUnsigned BigUnsigned::operator+(const BigUnsigned& x) const
{
    BigUnsigned r;
    r.add(*this, x);
    return r;
}

BigUnsigned BigUnsigned::operator-(const BigUnsigned& x) const
{
    BigUnsigned r;
    r.subtract(*this, x);
    return r;
}

BigUnsigned BigUnsigned::operator*(const BigUnsigned& x) const
{
    BigUnsigned r;
    r.multiply(*this, x);
    return r;
}

BigUnsigned BigUnsigned::operator/(const BigUnsigned& x) const
{
    BigUnsigned remainder(*this);
    BigUnsigned quotient;
    remainder.divideWithRemainder(x, quotient);
    return quotient;
}

// The copied dividend turns into the result, and x % 0 gives x back.
BigUnsigned BigUnsigned::operator%(const BigUnsigned& x) const
{
    BigUnsigned remainder(*this);
    BigUnsigned quotient;
    remainder.divideWithRemainder(x, quotient);
    return remainder;
}

BigUnsigned BigUnsigned::operator&(const BigUnsigned& x) const
{
    BigUnsigned r;
    r.bitAnd(*this, x);
    return r;
}

BigUnsigned BigUnsigned::operator|(const BigUnsigned& x) const
{
    BigUnsigned r;
    r.bitOr(*this, x);
    return r;
}

BigUnsigned BigUnsigned::operator^(const BigUnsigned& x) const
{
    BigUnsigned r;
    r.bitXor(*this, x);
    return r;
}
