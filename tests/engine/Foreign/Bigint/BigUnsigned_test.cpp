// Big unsigned integers: representation, the operations and their misuse messages, and random
// operands checked against GMP.

#include "BigUnsigned.h"

#include "TW_TestSupport.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
// Lists the words from the lowest up, so 2^32 gives {0, 1}. Zero has length 0 and gives an empty
// list, which is why the tables expect an empty vector wherever a result is zero.
std::vector<uint32_t> Words(const BigUnsigned& x)
{
    std::vector<uint32_t> words;
    for (BigUnsigned::Index i = 0; i < x.getLength(); ++i)
        words.push_back(x.getBlock(i));
    return words;
}

// Takes the lowest word first, so Big({0, 1}) is 2^32. High words of 0 may be passed, since the
// constructor drops them: Big({5, 0, 0}) has a length of one word.
BigUnsigned Big(std::initializer_list<uint32_t> words)
{
    std::vector<uint32_t> w(words);
    return BigUnsigned(w.data(), BigUnsigned::Index(w.size()));
}

// Built with the shift under test, so a broken <<= also shows up in the cases that use this.
// PowerOfTwo(64) has the words {0, 0, 1}.
BigUnsigned PowerOfTwo(int bits)
{
    BigUnsigned x(1);
    x <<= bits;
    return x;
}

// Owns one GMP integer for the reference results. Copying is deleted because a copied mpz_t would
// share its storage with the first, and both destructors would clear it.
class Mpz
{
public:
    Mpz() { mpz_init(m); }
    explicit Mpz(const BigUnsigned& x)
    {
        mpz_init(m);
        const std::vector<uint32_t> w = Words(x);
        // The order of -1 puts the least significant word first, which matches Words; the zeros
        // select native byte order and no unused bits. An empty list imports as 0.
        mpz_import(m, w.size(), -1, sizeof(uint32_t), 0, 0, w.data());
    }
    ~Mpz() { mpz_clear(m); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    std::vector<uint32_t> WordsOf() const
    {
        // Reserves the bit length rounded up to words and one word more, then cuts the list to
        // what mpz_export reports. A 33-bit value reserves three words and keeps two. For zero the
        // export count is 0, so the list is empty just as in Words.
        std::vector<uint32_t> w((mpz_sizeinbase(m, 2) + 31) / 32 + 1);
        size_t count = 0;
        mpz_export(w.data(), &count, -1, sizeof(uint32_t), 0, 0, m);
        w.resize(count);
        return w;
    }
    // Public so that the tests can hand it straight to the GMP functions.
    mpz_t m;
};
}  // namespace

TEST(BigUnsigned, OperationsEdgesAndMisuse)
{
    const std::vector<uint32_t> none;
    // Some expected words are worth working out. The square of 2^32 - 1 is 2^64 - 2^33 + 1, so its
    // words are 1 and 0xFFFFFFFE. Shifting 3 left by 36 moves it one whole word and 4 bits, which
    // gives 0x30 in the second word. Division by zero logs nothing: 7 / 0 gives 0 and 7 % 0 gives
    // back 7.
    const struct
    {
        const char* name;
        // Kept as a function so that the operation runs inside the loop, after the log capture has
        // been set up, and its message lands in the capture of its own case.
        std::function<BigUnsigned()> make;
        // Holds for misuse too. A refused construction, subtraction or decrement gives zero, while
        // a refused shift or a refused divideWithRemainder leaves its operand as it was.
        std::vector<uint32_t> words;
        const char* message;  // logged error, or null for none
    } cases[] = {
        {"zero", [] { return BigUnsigned(); }, none, nullptr},
        {"zero from an int", [] { return BigUnsigned(0); }, none, nullptr},
        {"from words, leading zeros dropped", [] { return Big({5, 0, 0}); }, {5}, nullptr},
        {"from unsigned long takes two words", [] { return BigUnsigned(0x123456789ul); }, {0x23456789u, 1}, nullptr},
        {"negative long", [] { return BigUnsigned(-1l); }, none,
         "BigUnsigned::BigUnsigned(long): Cannot construct a BigUnsigned from a negative number"},
        {"negative int", [] { return BigUnsigned(-5); }, none,
         "BigUnsigned::BigUnsigned(int): Cannot construct a BigUnsigned from a negative number"},
        {"negative short", [] { return BigUnsigned(short(-2)); }, none,
         "BigUnsigned::BigUnsigned(short): Cannot construct a BigUnsigned from a negative number"},
        {"0 - 0", [] { return BigUnsigned(0) - BigUnsigned(0); }, none, nullptr},
        {"1 - 2", [] { return BigUnsigned(1) - BigUnsigned(2); }, none,
         "BigUnsigned::subtract: Negative result in unsigned calculation"},
        {"borrow across words", [] { return Big({0, 1}) - BigUnsigned(1); }, {0xFFFFFFFFu}, nullptr},
        {"(1 << 128) - 1", [] { BigUnsigned x = PowerOfTwo(128); --x; return x; },
         {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, nullptr},
        {"++ carries into a new word", [] { BigUnsigned x = Big({0xFFFFFFFFu, 0xFFFFFFFFu}); ++x; return x; },
         {0, 0, 1}, nullptr},
        {"-- of zero", [] { BigUnsigned x; --x; return x; }, none,
         "BigUnsigned::operator --(): Cannot decrement an unsigned zero"},
        {"add with carry", [] { return Big({0xFFFFFFFFu}) + BigUnsigned(1); }, {0, 1}, nullptr},
        {"times 0", [] { return Big({1, 2, 3}) * BigUnsigned(0); }, none, nullptr},
        {"0 times", [] { return BigUnsigned(0) * Big({1, 2, 3}); }, none, nullptr},
        {"square of 2^32 - 1", [] { return Big({0xFFFFFFFFu}) * Big({0xFFFFFFFFu}); }, {1, 0xFFFFFFFEu}, nullptr},
        {"7 / 0", [] { return BigUnsigned(7) / BigUnsigned(0); }, none, nullptr},
        {"7 % 0", [] { return BigUnsigned(7) % BigUnsigned(0); }, {7}, nullptr},
        {"short dividend", [] { return BigUnsigned(7) / Big({0, 1}); }, none, nullptr},
        {"2^64 / 3", [] { return PowerOfTwo(64) / BigUnsigned(3); }, {0x55555555u, 0x55555555u}, nullptr},
        {"2^64 % 3", [] { return PowerOfTwo(64) % BigUnsigned(3); }, {1}, nullptr},
        {"x / x", [] { BigUnsigned x = Big({9, 9}); x /= x; return x; }, {1}, nullptr},
        {"x % x", [] { BigUnsigned x = Big({9, 9}); x %= x; return x; }, none, nullptr},
        {"quotient into the dividend", [] { BigUnsigned x(7); x.divideWithRemainder(BigUnsigned(2), x); return x; },
         {7}, "BigUnsigned::divideWithRemainder: Cannot write quotient and remainder into the same variable"},
        {"and trims", [] { return Big({1, 2}) & Big({2, 1}); }, none, nullptr},
        {"or", [] { return Big({1}) | Big({2, 4}); }, {3, 4}, nullptr},
        {"xor trims", [] { return Big({1, 4}) ^ Big({3, 4}); }, {2}, nullptr},
        {"shift left by 36", [] { BigUnsigned x(3); x <<= 36; return x; }, {0, 0x30u}, nullptr},
        {"shift right by 33", [] { BigUnsigned x = Big({0, 0x6u}); x >>= 33; return x; }, {3}, nullptr},
        {"shift right past everything", [] { BigUnsigned x = Big({5, 6}); x >>= 65; return x; }, none, nullptr},
        {"negative left shift", [] { BigUnsigned x(3); x <<= -1; return x; }, {3},
         "BigUnsigned::operator <<=(int): Negative shift amounts are not supported"},
        {"negative right shift", [] { BigUnsigned x(3); x >>= -1; return x; }, {3},
         "BigUnsigned::operator >>=(int): Negative shift amounts are not supported"},
        {"self assignment", [] { BigUnsigned x(3); BigUnsigned& y = x; x = y; return x; }, {3}, nullptr},
        {"x += x", [] { BigUnsigned x = Big({0x80000000u}); x += x; return x; }, {0, 1}, nullptr},
        {"x *= x", [] { BigUnsigned x(0x10000); x *= x; return x; }, {0, 1}, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        twLogCapture capture;
        const BigUnsigned result = c.make();
        EXPECT_EQ(Words(result), c.words);
        // Compared apart from the words because a length with a top word of 0 would break the rule
        // that a value has one representation.
        EXPECT_EQ(result.getLength(), c.words.size());
        if (c.message)
        {
            EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
        }
        else
        {
            // Cases without a message must be silent. The messages begin with the class name, so
            // looking for that name finds an unexpected one whatever its wording.
            EXPECT_EQ(capture.Text().find("BigUnsigned"), std::string::npos) << capture.Text();
        }
    }
}

TEST(BigUnsigned, ConversionsAndComparison)
{
    // This is 2^32, the smallest value that needs two words, so it is too big for unsigned int and
    // still fits unsigned long. The table therefore expects a long of 64 bits.
    const BigUnsigned two = Big({0, 1});
    const struct
    {
        const char* name;
        // Each conversion result is widened to long long so that one table can hold the different
        // target types. Where the value does not fit, the conversion gives 0 and logs the message.
        std::function<long long()> convert;
        long long expected;
        const char* message;
    } cases[] = {
        {"zero to int", [] { return (long long)int(BigUnsigned()); }, 0, nullptr},
        {"unsigned int", [] { return (long long)(unsigned int)(Big({0xFFFFFFFFu})); }, 0xFFFFFFFFll, nullptr},
        {"two words to unsigned int", [&] { return (long long)(unsigned int)(two); }, 0,
         "BigUnsigned::operator unsigned int: Value is too big for an unsigned int"},
        {"2^31 to int", [] { return (long long)int(Big({0x80000000u})); }, 0,
         "BigUnsigned::operator int: Value is too big for an int"},
        {"two words to unsigned long", [&] { return (long long)(unsigned long)(two); }, 0x100000000ll, nullptr},
        {"three words to unsigned long", [] { return (long long)(unsigned long)(Big({0, 0, 1})); }, 0,
         "BigUnsigned::operator unsigned long: Value is too big for an unsigned long"},
        {"2^63 to long", [] { return (long long)long(Big({0, 0x80000000u})); }, 0,
         "BigUnsigned::operator long: Value is too big for a long"},
        {"unsigned short", [] { return (long long)(unsigned short)(BigUnsigned(65535)); }, 65535, nullptr},
        {"65536 to unsigned short", [] { return (long long)(unsigned short)(BigUnsigned(65536)); }, 0,
         "BigUnsigned::operator unsigned short: Value is too big for an unsigned short"},
        {"32768 to short", [] { return (long long)short(BigUnsigned(32768)); }, 0,
         "BigUnsigned::operator short: Value is too big for a short"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        twLogCapture capture;
        EXPECT_EQ(c.convert(), c.expected);
        if (c.message)
        {
            EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
        }
    }
    EXPECT_EQ(BigUnsigned(5).compareTo(BigUnsigned(5)), 0);
    EXPECT_EQ(BigUnsigned(4).compareTo(BigUnsigned(5)), -1);
    // The longer number is greater whatever its words are: 2^32 against 2^32 - 1. With equal
    // lengths the highest word decides, so {1, 2} is above {2, 1} although its low word is
    // smaller.
    EXPECT_EQ(two.compareTo(Big({0xFFFFFFFFu})), 1);
    EXPECT_EQ(Big({1, 2}).compareTo(Big({2, 1})), 1);
    EXPECT_TRUE(two == Big({0, 1}));
    EXPECT_TRUE(two != Big({1, 1}));
}

TEST(BigUnsigned, RandomOperandsAgreeWithGmp)
{
    // A fixed seed gives the same operands on each run, so the round number in a failure's trace
    // is enough to find the case again.
    std::mt19937 random(20090729u);
    auto make = [&](unsigned maxWords) {
        // The count runs from 0 to maxWords, so zero itself turns up as an operand. The top word
        // may come out as 0, and the constructor then has to trim it.
        std::vector<uint32_t> w(random() % (maxWords + 1));
        for (uint32_t& word : w)
        {
            // Runs of all-ones and all-zeros words reach the carry and borrow paths.
            const uint32_t kind = random() % 8;
            // One word in eight on average is forced to 0 and one in eight to 0xFFFFFFFF. Purely
            // random words would hardly ever let a carry or borrow run through several words.
            word = kind == 0 ? 0 : kind == 1 ? 0xFFFFFFFFu : uint32_t(random());
        }
        return BigUnsigned(w.data(), BigUnsigned::Index(w.size()));
    };
    for (int round = 0; round < 2000; ++round)
    {
        SCOPED_TRACE(round);
        const BigUnsigned a = make(20);
        // Every third round uses at most three words for b, so that divisions with a dividend much
        // longer than the divisor come up often.
        const BigUnsigned b = round % 3 == 0 ? make(3) : make(20);
        const Mpz ma(a), mb(b);
        Mpz expected;

        mpz_add(expected.m, ma.m, mb.m);
        EXPECT_EQ(Words(a + b), expected.WordsOf());
        mpz_mul(expected.m, ma.m, mb.m);
        EXPECT_EQ(Words(a * b), expected.WordsOf());
        // A smaller a would make the subtraction a misuse that logs an error, where GMP would give
        // a negative number.
        if (a >= b)
        {
            mpz_sub(expected.m, ma.m, mb.m);
            EXPECT_EQ(Words(a - b), expected.WordsOf());
        }
        mpz_and(expected.m, ma.m, mb.m);
        EXPECT_EQ(Words(a & b), expected.WordsOf());
        mpz_ior(expected.m, ma.m, mb.m);
        EXPECT_EQ(Words(a | b), expected.WordsOf());
        mpz_xor(expected.m, ma.m, mb.m);
        EXPECT_EQ(Words(a ^ b), expected.WordsOf());
        // GMP promises only the sign of mpz_cmp, so it is reduced to the -1, 0 and 1 that
        // compareTo returns.
        EXPECT_EQ(a.compareTo(b), mpz_cmp(ma.m, mb.m) < 0 ? -1 : mpz_cmp(ma.m, mb.m) > 0 ? 1 : 0);
        if (!b.isZero())
        {
            // divideWithRemainder works in place: the object starts as the dividend and ends as
            // the remainder, and the quotient goes to a second object. With 7 and 2 it would hold
            // 1 afterwards and the quotient 3. The guard on b is needed because GMP raises an
            // error on division by zero.
            BigUnsigned remainder(a);
            BigUnsigned quotient;
            remainder.divideWithRemainder(b, quotient);
            Mpz q, r;
            mpz_tdiv_qr(q.m, r.m, ma.m, mb.m);
            EXPECT_EQ(Words(quotient), q.WordsOf());
            EXPECT_EQ(Words(remainder), r.WordsOf());
        }
        // Amounts from 0 to 199 cover shifts by whole words, by part of a word and by both; 199 is
        // six words and 7 bits. For a short a the right shift can go past the top bit and must
        // give zero.
        const int bits = int(random() % 200);
        BigUnsigned shifted(a);
        shifted <<= bits;
        mpz_mul_2exp(expected.m, ma.m, mp_bitcnt_t(bits));
        EXPECT_EQ(Words(shifted), expected.WordsOf());
        shifted = a;
        shifted >>= bits;
        // Rounds downwards, which for these non-negative values is the same as dropping the bits
        // shifted out.
        mpz_fdiv_q_2exp(expected.m, ma.m, mp_bitcnt_t(bits));
        EXPECT_EQ(Words(shifted), expected.WordsOf());
        // The representation rule: no top word of 0.
        for (const BigUnsigned& x : {a * b, a + b, a ^ b, a % (b.isZero() ? BigUnsigned(1) : b)})
            EXPECT_TRUE(x.getLength() == 0 || x.getBlock(x.getLength() - 1) != 0);
    }
}
