/*
 * Checks the string classes through the flag word they share: capacity, length plus one, and the
 * growable, owned and static bits. Those bits decide what a call may do, so the tests read them
 * back next to the text. An owned buffer is edited in place, a growable string allocates when the
 * text does not fit, and other strings refuse changes with a fatal error. Later tests turn the
 * text pointer into an offset and back, and pack integers bit by bit. The death tests at the end
 * pin the message of each refusal.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "String/CR_CoreString.h"
#include "String/CR_Endian.h"
#include "TW_TestSupport.h"

// Capacity means two things here: for borrowed text it is the character count without the
// terminator, for an owned buffer it is the size in bytes with it. The length is stored plus one,
// so an empty text has 1 and 0 is left for a null pointer.
TEST(CoreStringTest, ConstructionFlags)
{
    const CoreString_Static s("static");
    EXPECT_TRUE(s.IsStatic());
    EXPECT_FALSE(s.IsOwned());
    EXPECT_FALSE(s.IsGrowable());
    EXPECT_EQ(6u, s.GetCapacity());
    EXPECT_EQ(7u, s.GetLengthPlusOne());

    const CoreString_Temporary t("temp");
    EXPECT_FALSE(t.IsStatic() || t.IsOwned() || t.IsGrowable());
    EXPECT_EQ(4u, t.GetCapacity());
    EXPECT_EQ(4u, t.GetLength());

    const CoreString_Fixed<32> f;
    EXPECT_TRUE(f.IsOwned());
    EXPECT_FALSE(f.IsGrowable() || f.IsStatic());
    EXPECT_EQ(32u, f.GetCapacity());
    EXPECT_EQ(1u, f.GetLengthPlusOne());
    EXPECT_STREQ("", f.c_str());

    // A new dynamic string owns nothing yet: it is growable with capacity 0, and its text is still
    // a readable empty string.
    const CoreString_Dynamic d;
    EXPECT_TRUE(d.IsGrowable());
    EXPECT_FALSE(d.IsOwned() || d.IsStatic());
    EXPECT_EQ(0u, d.GetCapacity());
    EXPECT_EQ(1u, d.GetLengthPlusOne());
    EXPECT_STREQ("", d.c_str());

    // The low bits of the flag word hold the capacity, so 10 can simply be ORed in. The length is
    // measured from the text: 3 characters plus one gives 4.
    const CoreString raw("raw", CoreString::kOwned | 10u);
    EXPECT_EQ(10u, raw.GetCapacity());
    EXPECT_EQ(4u, raw.GetLengthPlusOne());
    EXPECT_EQ(0u, raw.GetFlags() >> 29) << "spare bits stay zero";
}

TEST(CoreStringTest, DynamicAllocatesExactlyAndSharesStaticText)
{
    CoreString_Dynamic d;
    // Three characters and the terminator give a capacity of exactly 4, with no slack. The string
    // stays growable and becomes owned as well.
    d.Assign(CoreString_Temporary("abc"));
    EXPECT_STREQ("abc", d.c_str());
    EXPECT_EQ(4u, d.GetCapacity());
    EXPECT_TRUE(d.IsOwned());
    EXPECT_TRUE(d.IsGrowable());
    const char* buffer = d.c_str();

    // Shorter texts reuse the buffer; longer ones reallocate to the exact size.
    d.AssignCString("xy");
    EXPECT_EQ(buffer, d.c_str());
    EXPECT_EQ(4u, d.GetCapacity());
    EXPECT_EQ(2u, d.GetLength());
    // Eleven characters plus the terminator need 12 bytes, more than the 4 available, so the
    // string reallocates.
    d.AssignCString("longer text");
    EXPECT_EQ(12u, d.GetCapacity());
    EXPECT_STREQ("longer text", d.c_str());

    // A static text is shared: the buffer is freed (the leak checker sees it).
    static const CoreString_Static shared("shared static");
    // The string now points at the static text itself, so that text has to outlive it. Losing the
    // owned bit is what keeps the borrowed pointer from being freed or written.
    d.Assign(shared);
    EXPECT_EQ(shared.c_str(), d.c_str());
    EXPECT_FALSE(d.IsOwned());
    EXPECT_TRUE(d.IsGrowable());
    EXPECT_EQ(13u, d.GetLength());

    // Changing it again allocates a private copy.
    d.Append("!");
    EXPECT_STREQ("shared static!", d.c_str());
    EXPECT_STREQ("shared static", shared.c_str());
    EXPECT_TRUE(d.IsOwned());

    // The source owns its buffer here, so the copy must get one of its own; two owners of one
    // buffer would both free it.
    CoreString_Dynamic copy(d);
    EXPECT_STREQ("shared static!", copy.c_str());
    EXPECT_NE(d.c_str(), copy.c_str());
}

TEST(CoreStringTest, FixedAcceptsUpToCapacityMinusOne)
{
    CoreString_Fixed<32> f;
    // 31 characters and the terminator fill the 32 bytes exactly; one more is fatal, as the death
    // tests show.
    const std::string thirtyOne(31, 'x');
    f.AssignCString(thirtyOne.c_str());
    EXPECT_EQ(31u, f.GetLength());
    EXPECT_EQ(thirtyOne, f.c_str());

    // count limits the copy.
    f.AssignCString("abcdef", 3);
    EXPECT_STREQ("abc", f.c_str());
    EXPECT_EQ(3u, f.GetLength());
    // The range is half open: the end pointer is not copied, so five characters arrive.
    f.AssignRange(thirtyOne.c_str(), thirtyOne.c_str() + 5);
    EXPECT_STREQ("xxxxx", f.c_str());

    CoreString_Fixed<64> g;
    // Assignment works between fixed strings of different sizes, because the text is copied and
    // the capacity of the target stays its own.
    g = f;
    EXPECT_STREQ("xxxxx", g.c_str());
    g.Append(" and more");
    EXPECT_STREQ("xxxxx and more", g.c_str());
}

TEST(CoreStringTest, AppendIsLiteralAndGrows)
{
    CoreString_Fixed<32> f;
    f.AssignCString("x");
    // A percent sign must come through untouched, which would fail if the argument were used as a
    // format string.
    f.Append("%d");
    EXPECT_STREQ("x%d", f.c_str());
    f.Append('!');
    EXPECT_STREQ("x%d!", f.c_str());
    f.Append(CoreString_Temporary("?"));
    EXPECT_STREQ("x%d!?", f.c_str());
    EXPECT_EQ(5u, f.GetLength());

    CoreString_Dynamic d;
    // Starts from capacity 0, so the buffer has to be replaced repeatedly without losing what was
    // already appended.
    for (int i = 0; i < 100; ++i)
        d.Append("ab");
    EXPECT_EQ(200u, d.GetLength());
    // The stored length and the position of the terminator are kept separately; both must say 200.
    EXPECT_EQ(std::string(100 * 2, 'a').size(), std::strlen(d.c_str()));
    EXPECT_EQ(0, std::strncmp(d.c_str(), "ababab", 6));
}

TEST(CoreStringTest, Searching)
{
    // The dots are at index 1 and 3 and the terminator at index 5. Results are pointers into the
    // text, so the checks compare addresses.
    const CoreString_Static s("a.b.c");
    const char* text = s.c_str();
    EXPECT_EQ(text + 1, s.Find("."));
    EXPECT_EQ(text + 3, s.Find(".", text + 2));
    EXPECT_EQ(nullptr, s.Find("x"));
    EXPECT_EQ(nullptr, s.Find(".", text + 5)) << "a start at the terminator finds nothing";
    EXPECT_EQ(text + 2, s.Find(CoreString_Temporary("b.c")));
    EXPECT_EQ(text + 3, s.FindChar('.', text + 2));
    EXPECT_EQ(text + 3, s.FindLastChar('.'));
    // The terminator counts as part of the text when searching for character 0, which gives a
    // pointer to the end.
    EXPECT_EQ(text + 5, s.FindLastChar(0));
    EXPECT_EQ(nullptr, s.FindLastChar('z'));
    EXPECT_EQ(text + 3, s.FindLast("."));
    EXPECT_EQ(text + 2, s.FindLast(CoreString_Temporary("b.")));
    EXPECT_EQ(nullptr, s.FindLast("a.b.c.d"));

    const CoreString_Dynamic empty;
    EXPECT_EQ(empty.c_str(), empty.FindLastChar(0));
    EXPECT_EQ(nullptr, empty.FindLastChar('a'));
}

TEST(CoreStringTest, Comparisons)
{
    const CoreString_Static a("apple");
    const CoreString_Static b("banana");
    // 0xE9 is 233 as an unsigned byte but -23 as a signed char, which would sort it before 'a'
    // (97).
    const CoreString_Static high("\xe9t\xe9");
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(a <= b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(b >= a);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a == "apple");
    EXPECT_TRUE(a != "apples");
    EXPECT_TRUE(a < "b");
    EXPECT_TRUE(high > a) << "bytes compare unsigned";
    EXPECT_TRUE(a >= "apple");
    EXPECT_TRUE(a <= "apple");
}

TEST(CoreStringTest, HashPacksTheFirstFourCharacters)
{
    // Must exist before the first GetHash call, since hashing logs the message checked at the end.
    twLogCapture log;
    EXPECT_EQ(uint32_t('a') | uint32_t('b') << 8 | uint32_t('c') << 16 | uint32_t('d') << 24,
              CoreString_Static("abcdef").GetHash());
    // Short texts leave the upper bytes zero: "ab" gives 0x6261. Texts with the same first four
    // characters therefore share a hash.
    EXPECT_EQ(uint32_t('a') | uint32_t('b') << 8, CoreString_Static("ab").GetHash());
    EXPECT_EQ(0u, CoreString_Static("").GetHash());
    EXPECT_NE(std::string::npos, log.Text().find("Effective hash algorithm not yet implemented."));
}

TEST(CoreStringTest, ReplaceCaseAndReplaceAll)
{
    CoreString_Fixed<64> f;
    f.AssignCString("a-b-c-d");
    // The third argument limits the replacements and the result is how many were made, so one '-'
    // is left for the next call.
    EXPECT_EQ(2, f.Replace('-', '+', 2));
    EXPECT_STREQ("a+b+c-d", f.c_str());
    EXPECT_EQ(1, f.Replace('-', '+'));
    EXPECT_EQ(0, f.Replace('x', 'y'));
    f.ToUpper();
    EXPECT_STREQ("A+B+C+D", f.c_str());
    f.ToLower();
    EXPECT_STREQ("a+b+c+d", f.c_str());

    f.AssignCString("one two one two one");
    EXPECT_EQ(1, f.ReplaceAll("one", "1", 1));
    EXPECT_STREQ("1 two one two one", f.c_str());
    EXPECT_EQ(2, f.ReplaceAll("one", "three"));
    EXPECT_STREQ("1 two three two three", f.c_str());
    // An empty replacement deletes the pattern, and the text closes up over each gap.
    EXPECT_EQ(2, f.ReplaceAll(CoreString_Temporary(" two"), CoreString_Temporary("")));
    EXPECT_STREQ("1 three three", f.c_str());

    // No occurrence, an empty pattern or a maximum of 0: nothing changes.
    const uint32_t flags = f.GetFlags();
    EXPECT_EQ(0, f.ReplaceAll("zzz", "y"));
    EXPECT_EQ(0, f.ReplaceAll("", "y"));
    EXPECT_EQ(0, f.ReplaceAll("three", "y", 0));
    EXPECT_EQ(flags, f.GetFlags());
    EXPECT_STREQ("1 three three", f.c_str());

    // A growable string takes results longer than its buffer.
    CoreString_Dynamic d;
    d.AssignCString("x.x.x");
    EXPECT_EQ(3, d.ReplaceAll("x", "long"));
    EXPECT_STREQ("long.long.long", d.c_str());
}

TEST(CoreStringTest, FormatCutsAt8190Characters)
{
    static char buffer[CoreString_FormatBufferSize];
    // Longer than the limit on purpose: the output is cut and still terminated, not treated as an
    // error.
    const std::string big(9000, 'y');
    CoreString_Format(buffer, "%s", big.c_str());
    EXPECT_EQ(8190u, std::strlen(buffer));
    EXPECT_EQ(3, CoreString_Format(buffer, "%d", 123));
    EXPECT_STREQ("123", buffer);
}

TEST(CoreStringTest, OffsetsAndBigEndianFlags)
{
    char image[64] = "....hello";
    // The capacity of 6 is the five letters of "hello" plus the terminator. The text lies 4 bytes
    // into the image, so 4 is the expected offset.
    CoreString s(image + 4, CoreString::kOwned | 6u);
    const uint32_t flags = s.GetFlags();

    s.ToOffset(image, false);
    // The slot holding the text pointer lies one pointer width into the object.
    EXPECT_EQ(4, crEndian_ReadSlotOffset(reinterpret_cast<const char*>(&s) + sizeof(void*)));
    EXPECT_EQ(flags, s.GetFlags());
    // Restores a real pointer, which the next ToOffset needs as its input.
    s.FromOffset(image);
    EXPECT_EQ(image + 4, s.c_str());

    // With swap: the offset's bytes are reversed and the flags are written as a
    // big-endian compiler lays out the same bit fields.
    s.ToOffset(image, true);
    EXPECT_EQ(int32_t(0x04000000), crEndian_ReadSlotOffset(reinterpret_cast<const char*>(&s) + sizeof(void*)));
    const uint32_t capacity = 6, lengthPlusOne = 6, growable = 0, owned = 1, isStatic = 0;
    // Here 6 << 19 is 0x300000, 6 << 6 is 0x180 and the owned bit is 0x10, together 0x300190, so
    // the bytes in memory must be 00 30 01 90.
    const uint32_t bigEndianWord = capacity << 19 | lengthPlusOne << 6 | growable << 5 | owned << 4 | isStatic << 3;
    const unsigned char expected[4] = {uint8_t(bigEndianWord >> 24), uint8_t(bigEndianWord >> 16),
                                       uint8_t(bigEndianWord >> 8), uint8_t(bigEndianWord)};
    // After the swap this is only a raw word; its fields cannot be read natively, so the bytes are
    // compared.
    const uint32_t stored = s.GetFlags();
    EXPECT_EQ(0, std::memcmp(expected, &stored, 4));
}

TEST(CoreStringTest, NullTextOffsetStaysMinusOne)
{
    for (bool swap : {false, true})
    {
        CoreString s(nullptr, CoreString::kStatic);
        // A null text has 0 here where an empty one has 1, and with no terminator even a search
        // for character 0 finds nothing.
        EXPECT_EQ(0u, s.GetLengthPlusOne());
        EXPECT_EQ(nullptr, s.FindLastChar(0));
        char base[4];
        s.ToOffset(base, swap);
        // All bits of -1 are set, so it reads the same in either byte order and one test for null
        // serves both.
        EXPECT_EQ(-1, crEndian_ReadSlotOffset(reinterpret_cast<const char*>(&s) + sizeof(void*)));
        s.FromOffset(base);
        EXPECT_EQ(nullptr, s.c_str());
    }
}

TEST(CoreStringTest, BitPackedIntegers)
{
    crBitPackedIntegerList list;
    list.Clear();
    list.Add(0x5, 3);  // 101
    list.Add(0x0, 2);  // 00
    list.Add(0x7, 3);  // 111      -> 1010 0111
    // The first three values fill byte 0, so these nine bits fill byte 1 and the top bit of byte
    // 2. The other seven bits of byte 2 are cleared, giving 0x80.
    list.Add(0x1FF, 9); // 1 1111 1111 -> 1111 1111 1...
    unsigned char out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    crBitPackedIntegerSwapEndian(list, out, 2);
    EXPECT_EQ(0xA7, out[0]);
    EXPECT_EQ(0xFF, out[1]);
    EXPECT_EQ(0x80, out[2]);
    EXPECT_EQ(0xAA, out[3]) << "bytes past the last bit are not touched";
}

// Each statement runs in a child process, so the fatal error ends only that child, and the message
// is matched as a pattern against its error output.
TEST(CoreStringDeathTest, MisuseIsFatal)
{
    EXPECT_DEATH({ CoreString_Temporary t(nullptr); }, "Invalid NULL pointed to by string.");
    EXPECT_DEATH(
        {
            CoreString_Fixed<32> f;
            f.AssignCString(std::string(32, 'x').c_str());
        },
        "You cannot assign a value to a string that is bigger than its allocated space.");
    // Seven characters and the terminator already fill the 8 bytes, so one appended character is
    // too many.
    EXPECT_DEATH(
        {
            CoreString_Fixed<8> f;
            f.AssignCString("1234567");
            f.Append("8");
        },
        "You cannot assign a value to a string that is bigger than its allocated space.");
    EXPECT_DEATH(
        {
            CoreString_Static s("s");
            s.AssignCString("t");
        },
        "You cannot assign values to this string.");
    EXPECT_DEATH(
        {
            CoreString_Temporary t("t");
            t.Replace('t', 'u');
        },
        "You cannot call Replace on an unowned string");
    EXPECT_DEATH(
        {
            CoreString_Static s("s");
            s.ToLower();
        },
        "You cannot call ToLower on an unowned string");
    EXPECT_DEATH(
        {
            CoreString_Static s("s");
            s.ToUpper();
        },
        "You cannot call ToUpper on an unowned string");
    // Append needs an owned or a growable string; a temporary is neither, so there is no buffer to
    // extend and none may be allocated.
    EXPECT_DEATH(
        {
            CoreString_Temporary t("t");
            t.Append("u");
        },
        "You cannot call Append on an unowned string");
    // Index 3 is the terminator and still a legal start; index 4 is the first one outside.
    EXPECT_DEATH(
        {
            const CoreString_Static s("abc");
            s.Find("b", s.c_str() + 4);
        },
        "You can't specify fromStart as outside the actual string you are finding within.");
    EXPECT_DEATH(
        {
            const CoreString_Static s("abc");
            s.FindChar('b', s.c_str() - 1);
        },
        "You can't specify fromStart as outside the actual string you are finding within.");
    EXPECT_DEATH(
        {
            crBitPackedIntegerList list;
            unsigned char out[4];
            crBitPackedIntegerSwapEndian(list, out, 1);
        },
        "crBitPackedIntegerSwapEndian currently only supports little to big conversion.");
    // The length plus one is stored in 13 bits, at most 8191, so 8190 characters are the longest
    // text that fits.
    EXPECT_DEATH({ CoreString_Static s(std::string(8191, 'x').c_str()); }, "longer than the 8190");
}
