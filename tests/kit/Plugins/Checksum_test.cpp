// Checksum plug-ins: MD5 and HMAC-MD5 against their published vectors, appending, verifying and
// stripping, folding to a shorter length, keyed checksums that are not ready without a key, the
// repeated-checksum derivation, and the MD5 context's finalized state and messages.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "PluginTestSupport.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/MemoryManager.h"
#include "kit/Plugins/Checksum/MD5/MD5.h"
#include "kit/Plugins/Checksum/MD5/MD5Checksum.h"
#include "kit/Plugins/HMACChecksum.h"
#include "kit/Plugins/Key.h"

namespace
{
using Ostrel::Buffer;
using Ostrel::HMACChecksum;
using Ostrel::Key;
using Ostrel::MD5Checksum;
using pluginTest::Bytes;
using pluginTest::BytesOf;
using pluginTest::Fill;
using pluginTest::FromHex;
using pluginTest::Hex;
using pluginTest::TextBytes;

// What AppendChecksum added to the bytes.
std::string AppendedHex(Ostrel::ChecksumAlgorithm& checksum, const Bytes& data)
{
    // The data must come through unchanged in front, and only the bytes behind it are returned.
    // The checks are EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    Buffer buffer;
    Fill(buffer, data);
    EXPECT_TRUE(checksum.AppendChecksum(buffer));
    const Bytes all = BytesOf(buffer);
    EXPECT_GE(all.size(), data.size());
    EXPECT_EQ(Bytes(all.begin(), all.begin() + long(data.size())), data);
    return Hex(Bytes(all.begin() + long(data.size()), all.end()));
}

TEST(KitMD5Checksum, TheRfc1321Vectors)
{
    // The lengths matter: the empty text is padding alone, 62 characters leave no room for MD5's
    // padding in the first 64-byte block, and 80 run into a second block.
    const std::pair<std::string, std::string> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // One object serves the whole loop, so state left over from one append would spoil the next
    // digest.
    MD5Checksum md5;
    for (const auto& vector : vectors)
    {
        SCOPED_TRACE(vector.first);
        EXPECT_EQ(AppendedHex(md5, TextBytes(vector.first)), vector.second);
        // The context fed seven bytes at a time, across its 64-byte blocks, gives the same digest.
        Ostrel::MD5 context;
        const Bytes text = TextBytes(vector.first);
        // The last piece may be shorter: 80 bytes make eleven pieces of 7 and one of 3. The tenth
        // covers bytes 63 to 69 and so straddles the block boundary. For the empty text no update
        // runs at all.
        for (size_t at = 0; at < text.size(); at += 7)
            context.update(text.data() + at, uint32_t(std::min<size_t>(7, text.size() - at)));
        context.finalize();
        EXPECT_EQ(std::string(context.hex_digest().CStr()), vector.second);
        uint8_t* raw = context.raw_digest();
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(Hex(raw, 16), vector.second);
        // raw_digest hands out memory that the caller owns and must release with KitFree.
        Ostrel::KitFree(raw);
    }
}

TEST(KitMD5Checksum, VerifyingAndStripping)
{
    MD5Checksum md5;
    const Bytes payload = TextBytes("a payload with its checksum");
    Buffer signedData;
    Fill(signedData, payload);
    ASSERT_TRUE(md5.AppendChecksum(signedData));
    const Bytes withChecksum = BytesOf(signedData);

    struct Case
    {
        const char* name;
        Bytes data;
        bool valid;
        size_t lengthAfter;
    };
    Bytes lastByteWrong = withChecksum;
    // A single flipped bit is enough, here in the checksum and below in the data.
    lastByteWrong.back() ^= 0x01;
    Bytes dataWrong = withChecksum;
    dataWrong[0] ^= 0x80;
    // From 16 bytes up, the last 16 are removed whether or not they match: the signed 43 bytes
    // shrink to 27 in the corrupted rows too. A caller must therefore go by the return value, not
    // by the length. Below 16 bytes nothing is removed.
    const Case cases[] = {
        {"the appended checksum", withChecksum, true, payload.size()},
        {"a corrupted last byte: still cut off", lastByteWrong, false, payload.size()},
        {"corrupted data", dataWrong, false, payload.size()},
        {"16 bytes: the checksum of nothing", FromHex("d41d8cd98f00b204e9800998ecf8427e"), true, 0},
        {"16 other bytes", Bytes(16, 0), false, 0},
        {"15 bytes: too short, left alone", Bytes(15, 7), false, 15},
        {"nothing", {}, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Buffer buffer;
        Fill(buffer, c.data);
        EXPECT_EQ(md5.VerifyAndRemoveChecksum(buffer), c.valid);
        EXPECT_EQ(buffer.GetLength(), c.lengthAfter);
        EXPECT_EQ(BytesOf(buffer), Bytes(c.data.begin(), c.data.begin() + long(c.lengthAfter)));
    }
}

TEST(KitMD5Checksum, FoldingToAShorterLength)
{
    const Bytes abc = TextBytes("abc");
    const Bytes digest = FromHex("900150983cd24fb0d6963f7d28e17f72");
    struct Case
    {
        uint8_t asked;
        uint8_t inUse;
    };
    // SetChecksumLength returns the length it really uses. Lengths from 1 to 16 are taken as
    // asked, while 0 and 20 both give the full 16.
    const Case cases[] = {{4, 4}, {1, 1}, {15, 15}, {16, 16}, {0, 16}, {20, 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.asked));
        MD5Checksum md5;
        EXPECT_EQ(md5.SetChecksumLength(c.asked), c.inUse);
        // Every byte of the full digest from the length in use on goes into its last byte.
        Bytes expected(digest.begin(), digest.begin() + c.inUse);
        // With length 4 the first three bytes stay 90 01 50, and the fourth is the XOR of digest
        // bytes 3 to 15, which gives 4f. With length 16 the loop does not run and the digest stays
        // whole.
        for (size_t k = c.inUse; k < 16; ++k)
            expected[c.inUse - 1] ^= digest[k];
        EXPECT_EQ(AppendedHex(md5, abc), Hex(expected));
        Buffer buffer;
        Fill(buffer, abc);
        ASSERT_TRUE(md5.AppendChecksum(buffer));
        // Verifying has to fold and cut by the same length as appending. With length 1, the 4
        // bytes must go back to 3.
        EXPECT_TRUE(md5.VerifyAndRemoveChecksum(buffer));
        EXPECT_EQ(BytesOf(buffer), abc);
    }
    // Unset, the first append takes the full length.
    MD5Checksum fresh;
    EXPECT_EQ(fresh.GetChecksumLengthInUse(), 0);
    // Only the side effect counts here: the append settles the length, which read 0 until now.
    AppendedHex(fresh, abc);
    EXPECT_EQ(fresh.GetChecksumLengthInUse(), 16);
}

TEST(KitHMACChecksum, KeysOf8To64BytesAndTheRfc2202Vectors)
{
    HMACChecksum hmac;
    EXPECT_FALSE(hmac.IsReady());
    Buffer buffer;
    Fill(buffer, TextBytes("data"));
    EXPECT_FALSE(hmac.AppendChecksum(buffer));
    EXPECT_FALSE(hmac.VerifyAndRemoveChecksum(buffer));
    EXPECT_EQ(buffer.GetLength(), 4u) << "an unready checksum changes nothing";

    struct KeyCase
    {
        size_t length;
        bool accepted;
    };
    // The lengths sit on both sides of each limit, 7 and 8, 64 and 65. A refused key leaves the
    // object not ready.
    for (const KeyCase& c : {KeyCase{7, false}, KeyCase{0, false}, KeyCase{65, false}, KeyCase{8, true}, KeyCase{64, true}})
    {
        SCOPED_TRACE(c.length);
        HMACChecksum fresh;
        const Bytes key(c.length, 0x0b);
        EXPECT_EQ(fresh.SetKey(Key(key.data(), uint32_t(key.size()))), c.accepted);
        EXPECT_EQ(fresh.IsReady(), c.accepted);
    }

    // The RFC 2202 HMAC-MD5 cases whose keys lie within 8 to 64 bytes (1 and 3 are RFC 2104's).
    Bytes counting;
    // The key is the 25 bytes from 0x01 to 0x19.
    for (uint8_t i = 1; i <= 25; ++i)
        counting.push_back(i);
    struct Vector
    {
        const char* name;
        Bytes key;
        Bytes data;
        const char* mac;
    };
    // The MAC is compared at its full 16 bytes in each row, including the one whose text speaks of
    // truncation.
    const Vector vectors[] = {
        {"1", Bytes(16, 0x0b), TextBytes("Hi There"), "9294727a3638bb1c13f48ef8158bfc9d"},
        {"3", Bytes(16, 0xaa), Bytes(50, 0xdd), "56be34521d144c88dbb8c733f0e8b3f6"},
        {"4", counting, Bytes(50, 0xcd), "697eaf0aca3a3aea3a75164746ffaa79"},
        {"5", Bytes(16, 0x0c), TextBytes("Test With Truncation"), "56461ef2342edc00f9bab995690efd4c"},
    };
    for (const Vector& v : vectors)
    {
        SCOPED_TRACE(v.name);
        // The same object is keyed again for each vector, so a new key must fully replace the pads
        // of the one before.
        ASSERT_TRUE(hmac.SetKey(Key(v.key.data(), uint32_t(v.key.size()))));
        EXPECT_EQ(AppendedHex(hmac, v.data), v.mac);
        // The prepared pads are reused: the same data gives the same MAC again.
        EXPECT_EQ(AppendedHex(hmac, v.data), v.mac);
    }

    // Verification with the key, and a refusal under another key.
    Buffer signedData;
    // The key is still the last vector's, sixteen bytes of 0x0c.
    Fill(signedData, TextBytes("Hi There"));
    ASSERT_TRUE(hmac.AppendChecksum(signedData));
    Buffer copy;
    // Verifying strips the checksum in place, so the attempt with the other key needs its own
    // signed copy.
    copy.Assign(signedData);
    EXPECT_TRUE(hmac.VerifyAndRemoveChecksum(signedData));
    EXPECT_EQ(BytesOf(signedData), TextBytes("Hi There"));
    // The temporary byte vector lives until the end of the full expression, long enough for Key to
    // be built from its pointer and passed on.
    ASSERT_TRUE(hmac.SetKey(Key(Bytes(16, 0x0b).data(), 16)));
    EXPECT_FALSE(hmac.VerifyAndRemoveChecksum(copy));
}

TEST(KitChecksumAlgorithm, RepeatedChecksumsMakeAKey)
{
    MD5Checksum md5;
    const Bytes abc = TextBytes("abc");
    const Bytes once = FromHex("900150983cd24fb0d6963f7d28e17f72");
    Ostrel::MD5 context;
    // The second round hashes the 16 raw digest bytes, not their hex text.
    context.update(once.data(), 16);
    context.finalize();
    const Bytes twice(context.GetDigest(), context.GetDigest() + 16);

    struct Case
    {
        uint32_t iterations;
        Bytes expected;
    };
    // Zero iterations give the seed itself as the key, 3 bytes long. One gives its MD5, and two
    // the MD5 of that digest.
    for (const Case& c : {Case{0, abc}, Case{1, once}, Case{2, twice}})
    {
        SCOPED_TRACE(c.iterations);
        Key fromText;
        EXPECT_TRUE(md5.DeriveKey(fromText, "abc", c.iterations));
        EXPECT_EQ(Bytes(fromText.GetContent(), fromText.GetContent() + fromText.GetLength()), c.expected);
        Buffer seed;
        Fill(seed, abc);
        Key fromBuffer;
        EXPECT_TRUE(md5.DeriveKey(fromBuffer, seed, c.iterations));
        // The text and buffer overloads must agree on the same three bytes.
        EXPECT_EQ(fromBuffer, fromText);
    }
    // The length in use does not shorten the intermediate results.
    MD5Checksum folded;
    // With 4 bytes in use for appending, the derived key still has 16.
    folded.SetChecksumLength(4);
    Key key;
    EXPECT_TRUE(folded.DeriveKey(key, "abc", 2));
    EXPECT_EQ(key.GetLength(), 16u);

    // A keyed checksum derives only once it is ready.
    HMACChecksum hmac;
    EXPECT_FALSE(hmac.DeriveKey(key, "abc", 1));
    // The key held 16 bytes from the derivation above, so a failed one empties its output rather
    // than leaving the old key there.
    EXPECT_EQ(key.GetLength(), 0u);
}

TEST(KitMD5, AFinalizedContextTakesNoDataAndAnOpenOneGivesNoDigest)
{
    // The capture comes first because each refused call below is checked by the line it logs.
    kitTest::LogCapture capture;
    Ostrel::MD5 context;
    EXPECT_EQ(std::string(context.hex_digest().CStr()), "");
    EXPECT_EQ(context.raw_digest(), nullptr);
    ASSERT_EQ(capture.Lines().size(), 2u);
    EXPECT_EQ(capture.Lines()[0], "(Error) MD5::hex_digest:  Can't get digest if you haven't finalized the digest!");
    EXPECT_EQ(capture.Lines()[1], "(Error) MD5::raw_digest:  Can't get digest if you haven't finalized the digest!");

    context.update(reinterpret_cast<const uint8_t*>("abc"), 3);
    context.finalize();
    // The refused update must leave the digest alone. The second finalize must not pad and hash
    // again either, so the result is still that of "abc".
    context.update(reinterpret_cast<const uint8_t*>("def"), 3);
    ASSERT_EQ(capture.Lines().size(), 3u);
    EXPECT_EQ(capture.Lines()[2], "(Error) MD5::update:  Can't update a finalized digest!");
    context.finalize();
    EXPECT_EQ(std::string(context.hex_digest().CStr()), "900150983cd24fb0d6963f7d28e17f72");

    // Above the error threshold nothing is written.
    Ostrel::EventLog::SetLevel(Ostrel::EventLog::Fatal);
    // The line count staying at 3 shows that the message of this second refused update is dropped.
    context.update(reinterpret_cast<const uint8_t*>("def"), 3);
    EXPECT_EQ(capture.Lines().size(), 3u);

    // init opens it again.
    context.init();
    context.update(reinterpret_cast<const uint8_t*>("a"), 1);
    context.finalize();
    EXPECT_EQ(std::string(context.hex_digest().CStr()), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(KitMD5, AFileIsReadInChunksAndClosed)
{
    // 3000 bytes are 46 full blocks and 56 bytes over. MD5's padding needs at least 9 more, so it
    // spills into another block.
    const Bytes bytes = pluginTest::NoiseBytes(3000, 11);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    // The stream was just written. It must be repositioned before it is read, and the digest has
    // to start at the first byte.
    std::rewind(file);
    // This constructor reads the stream and finalizes by itself, so no update or finalize follows.
    // The test does not touch the stream again.
    Ostrel::MD5 fromFile(file);
    ASSERT_TRUE(fromFile.IsFinalized());
    Ostrel::MD5 fromBytes;
    fromBytes.update(bytes.data(), uint32_t(bytes.size()));
    fromBytes.finalize();
    EXPECT_EQ(Hex(fromFile.GetDigest(), 16), Hex(fromBytes.GetDigest(), 16));
}
}  // namespace
