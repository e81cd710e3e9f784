#pragma once
// Arbitrary-precision unsigned integer: schoolbook arithmetic on 32-bit words, least significant
// word first. Zero has length 0 and a nonzero value never has a top word of 0. Misuse is logged
// as an error and yields a stated value; nothing throws.

#include <cstdint>

class BigUnsigned
{
public:
    typedef uint32_t Blk;
    typedef uint32_t Index;
    static constexpr unsigned N = 32;  // bits a word

    BigUnsigned() = default;
    // Copies the words, dropping leading zero words.
    BigUnsigned(const Blk* blocks, Index count);
    BigUnsigned(const BigUnsigned& other);
    BigUnsigned& operator=(const BigUnsigned& other);
    ~BigUnsigned();

    // A 64-bit long takes up to two words.
    BigUnsigned(unsigned long value);
    BigUnsigned(unsigned int value);
    BigUnsigned(unsigned short value);
    // Negative values log and give 0.
    BigUnsigned(long value);
    BigUnsigned(int value);
    BigUnsigned(short value);

    // Values that do not fit the type log and give 0.
    operator unsigned long() const;
    operator long() const;
    operator unsigned int() const;
    operator int() const;
    operator unsigned short() const;
    operator short() const;

    Index getCapacity() const { return m_capacity; }
    Index getLength() const { return m_length; }
    // The word at i, 0 beyond the length.
    Blk getBlock(Index i) const { return i < m_length ? m_blocks[i] : 0; }
    bool isZero() const { return m_length == 0; }

    // -1, 0 or 1.
    int compareTo(const BigUnsigned& other) const;
    bool operator==(const BigUnsigned& other) const;
    bool operator!=(const BigUnsigned& other) const { return !(*this == other); }
    bool operator<(const BigUnsigned& other) const { return compareTo(other) < 0; }
    bool operator<=(const BigUnsigned& other) const { return compareTo(other) <= 0; }
    bool operator>(const BigUnsigned& other) const { return compareTo(other) > 0; }
    bool operator>=(const BigUnsigned& other) const { return compareTo(other) >= 0; }

    // The result goes into this object, which may also be an operand.
    void add(const BigUnsigned& a, const BigUnsigned& b);
    void subtract(const BigUnsigned& a, const BigUnsigned& b);
    void multiply(const BigUnsigned& a, const BigUnsigned& b);
    void bitAnd(const BigUnsigned& a, const BigUnsigned& b);
    void bitOr(const BigUnsigned& a, const BigUnsigned& b);
    void bitXor(const BigUnsigned& a, const BigUnsigned& b);
    void bitShiftLeft(const BigUnsigned& a, unsigned bits);
    void bitShiftRight(const BigUnsigned& a, unsigned bits);
    // This object (the dividend) becomes the remainder and q the quotient.
    void divideWithRemainder(const BigUnsigned& b, BigUnsigned& q);

    BigUnsigned& operator+=(const BigUnsigned& x);
    BigUnsigned& operator-=(const BigUnsigned& x);
    BigUnsigned& operator*=(const BigUnsigned& x);
    BigUnsigned& operator/=(const BigUnsigned& x);
    BigUnsigned& operator%=(const BigUnsigned& x);
    BigUnsigned& operator&=(const BigUnsigned& x);
    BigUnsigned& operator|=(const BigUnsigned& x);
    BigUnsigned& operator^=(const BigUnsigned& x);
    BigUnsigned& operator<<=(int bits);
    BigUnsigned& operator>>=(int bits);
    BigUnsigned& operator++();
    BigUnsigned& operator--();
    void operator++(int) { operator++(); }
    void operator--(int) { operator--(); }

    BigUnsigned operator+(const BigUnsigned& x) const;
    BigUnsigned operator-(const BigUnsigned& x) const;
    BigUnsigned operator*(const BigUnsigned& x) const;
    BigUnsigned operator/(const BigUnsigned& x) const;
    BigUnsigned operator%(const BigUnsigned& x) const;
    BigUnsigned operator&(const BigUnsigned& x) const;
    BigUnsigned operator|(const BigUnsigned& x) const;
    BigUnsigned operator^(const BigUnsigned& x) const;

private:
    // Room for exactly count words; the contents are lost when it grows.
    void allocate(Index count);
    // Room for count words, keeping the words in use.
    void allocateAndCopy(Index count);
    void setToZero() { m_length = 0; }
    void zapLeadingZeros();
    void setFromU64(uint64_t value);
    // Word x of b shifted left by y bits, with the bits shifted out of word x - 1.
    static Blk getShiftedBlock(const BigUnsigned& b, Index x, unsigned y);

    Index m_capacity = 0;
    Index m_length = 0;
    Blk* m_blocks = nullptr;
};
