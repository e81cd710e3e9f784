// The account records: the custom records' bytes in their holders, holders that take only their
// own kind, copies made by the records themselves, and the local account record's clearing,
// deep copying and custom-field indices.

#include <gtest/gtest.h>

#include <string>

#include "../Core/KitTestSupport.h"
#include "kit/Records/AccountRecords.h"

namespace accountRecordsTest
{
using kitTest::Bytes;
using namespace Ostrel;

// An adapter that knows the two account record types and no others, so a holder naming another
// type, such as "Flightplan", finds no prototype to build from.
class AccountPrototypes : public AnyDataAdapter
{
public:
    AccountPrototypes()
    {
        RegisterPrototype(new AccountInfoPublicData());
        RegisterPrototype(new AccountInfoPrivateData());
    }
    // The prototypes made with new in the constructor are given back here, so no test passes its
    // registrations on to the next.
    ~AccountPrototypes() override { UnregisterAll(); }
};

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Builds the written form of a text by hand: a 16-bit length that counts the closing zero, the
// characters, then the zero. "Ann" gives {4, 0, 'A', 'n', 'n', 0}, which is 3 + 3 bytes.
Bytes Text(const std::string& text)
{
    Bytes bytes(text.size() + 3, 0);
    // Only the low length byte is filled, so the helper is right for texts of up to 254
    // characters.
    bytes[0] = uint8_t(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i)
        bytes[2 + i] = uint8_t(text[i]);
    return bytes;
}

// A holder's bytes: the type name, the count, the body's own length, the body.
Bytes HolderBytes(const std::string& type, const Bytes& body)
{
    const uint32_t length = uint32_t(body.size());
    // The outer count also covers the four bytes of the inner length. A body of 8 bytes has length
    // 8 and count 12.
    const uint32_t count = length + 4;
    return Concat({Text(type), {uint8_t(count), uint8_t(count >> 8), 0, 0}, {uint8_t(length), uint8_t(length >> 8), 0, 0}, body});
}

// Gives a test a stream over fixed bytes. Releasing the buffer in the constructor drops the
// creator's reference, so from then on the buffer lives by the stream's reference.
struct Source
{
    explicit Source(const Bytes& bytes) : buffer(kitTest::BufferOf(bytes)), stream(buffer) { buffer->Release(); }
    // Must stay declared before the stream: members are initialised in declaration order, and the
    // stream is built from this pointer.
    Buffer* buffer;
    ByteStream stream;
};

TEST(AccountRecordsTest, CustomRecordsInTheirHolders)
{
    AccountPrototypes adapter;
    // An empty text still has its closing zero, so its length is 1, not 0.
    const Bytes emptyText{1, 0, 0};
    // A default public record: an empty name, male, the zero date, four empty texts.
    {
        CustomDataHolder<PublicData> holder(new AccountInfoPublicData());
        ByteStream out;
        ASSERT_TRUE(holder.Write(out, adapter));
        // The body is 3 + 1 + 8 + 4 * 3 = 24 bytes, so the inner length is 24 and the outer count
        // 28.
        EXPECT_EQ(kitTest::BytesOf(*out.GetContentBuffer()),
                  HolderBytes("AccountInfoPublicData", Concat({emptyText, {1}, Bytes(8, 0), emptyText, emptyText, emptyText, emptyText})));
    }
    // Fields in their order, the date as its 64-bit value.
    {
        AccountInfoPublicData data;
        data.realName = "Ann";
        data.gender = false;
        // Eight different bytes, so a wrong byte order would show: the lowest, 08, is written
        // first.
        data.birthDate = DateTime(0x0102030405060708ull);
        data.country = "NZ";
        data.custom3 = "c";
        CustomDataHolder<PublicData> holder(new AccountInfoPublicData(data));
        ByteStream out;
        ASSERT_TRUE(holder.Write(out, adapter));
        // The two empty texts between "NZ" and "c" are the custom fields left unset; they are
        // written all the same, which keeps custom3 in its place.
        const Bytes body = Concat({Text("Ann"), {0}, {8, 7, 6, 5, 4, 3, 2, 1}, Text("NZ"), emptyText, emptyText, Text("c")});
        EXPECT_EQ(kitTest::BytesOf(*out.GetContentBuffer()), HolderBytes("AccountInfoPublicData", body));

        Source in(kitTest::BytesOf(*out.GetContentBuffer()));
        CustomDataHolder<PublicData> back(new AccountInfoPublicData());
        ASSERT_TRUE(back.Read(in.stream, adapter));
        // The kind is asserted before the static_cast below, which checks nothing itself.
        ASSERT_TRUE(back.Get()->IsA("AccountInfoPublicData"));
        EXPECT_TRUE(*static_cast<AccountInfoPublicData*>(back.Get()) == data);
    }
    // A received private record replaces the held one.
    {
        AccountInfo info;
        // Kept only to compare addresses. After the read this record may be gone, so the pointer
        // must not be followed.
        AccountInfoPrivateData* before = &info.Private();
        // The question comes before the answer: 7 + 6 = 13 body bytes, hence an outer count of 17.
        Source in(HolderBytes("AccountInfoPrivateData", Concat({Text("Pet?"), Text("Rex")})));
        ASSERT_TRUE(info.privateData.Read(in.stream, adapter));
        EXPECT_EQ(in.stream.GetRemaining(), 0u);
        EXPECT_NE(static_cast<Data*>(info.privateData.Get()), static_cast<Data*>(before));
        EXPECT_EQ(std::string(info.GetSecretQuestion().CStr()), "Pet?");
        EXPECT_EQ(std::string(info.GetAnswer().CStr()), "Rex");
    }
}

TEST(AccountRecordsTest, HoldersRefuseOtherKindsAndBadBytes)
{
    AccountPrototypes adapter;
    const Bytes privateBody = Concat({Text("Q"), Text("A")});
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // The first two are well formed and fail on their type alone. In the third, 28 and 24 agree
    // but only 4 body bytes follow. In the fourth, all 24 body bytes are there but the outer count
    // is 9 instead of 28.
    const Case cases[] = {
        {"a private record for the public data", HolderBytes("AccountInfoPrivateData", privateBody)},
        {"a type with no prototype", HolderBytes("Flightplan", privateBody)},
        {"a body cut short", Concat({Text("AccountInfoPublicData"), {28, 0, 0, 0}, {24, 0, 0, 0}, {1, 0, 0, 1}})},
        {"counts that disagree", Concat({Text("AccountInfoPublicData"), {9, 0, 0, 0}, {24, 0, 0, 0}, Bytes(24, 0)})},
        {"no bytes", {}},
    };
    for (const Case& c : cases)
    {
        kitTest::LogCapture log;
        AccountInfo info;
        info.SetRealName("Kept");
        // The address shows that a failed read leaves the very same record in the holder, not an
        // equal new one.
        const Data* held = info.publicData.Get();
        Source in(c.bytes);
        EXPECT_FALSE(info.publicData.Read(in.stream, adapter)) << c.what;
        EXPECT_TRUE(in.stream.HasError()) << c.what;
        EXPECT_EQ(info.publicData.Get(), held) << c.what;
        EXPECT_EQ(std::string(info.GetRealName().CStr()), "Kept") << c.what;
    }
}

TEST(AccountRecordsTest, KindsAndCopies)
{
    AccountInfoPrivateData secret;
    EXPECT_TRUE(secret.IsAKindOf("AccountInfoPrivateData"));
    EXPECT_TRUE(secret.IsAKindOf("PrivateData"));
    EXPECT_TRUE(secret.IsAKindOf("Data"));
    EXPECT_FALSE(secret.IsAKindOf("PublicData"));
    AccountInfoPublicData open;
    EXPECT_TRUE(open.IsAKindOf("PublicData"));
    EXPECT_FALSE(open.IsAKindOf("PrivateData"));

    // The records' copies carry every field.
    open.realName = "Bo";
    // False, because true is the default: a copy that lost this field would then compare unequal.
    open.gender = false;
    open.birthDate = DateTime(1920, 5, 6, 0, 0, 0);
    open.custom2 = "x";
    // For these records CreateInstance returns a filled copy, not an empty record. The caller owns
    // it and deletes it.
    Data* copy = open.CreateInstance();
    ASSERT_TRUE(copy->IsA("AccountInfoPublicData"));
    EXPECT_TRUE(*static_cast<AccountInfoPublicData*>(copy) == open);
    delete copy;
    secret.secretQuestion = "Q";
    secret.answer = "A";
    copy = secret.CreateInstance();
    EXPECT_TRUE(*static_cast<AccountInfoPrivateData*>(copy) == secret);
    delete copy;

    // Reset gives the defaults back.
    open.Reset();
    EXPECT_TRUE(open == AccountInfoPublicData());
    EXPECT_TRUE(open.gender);
    secret.Reset();
    EXPECT_TRUE(secret == AccountInfoPrivateData());
}

TEST(AccountRecordsTest, PlainAccountRecordsTravelFieldByField)
{
    AccountData account;
    account.principalId = 0x01020304;
    account.name = "n";
    account.flags = 32;
    account.email = "e";
    account.date2 = DateTime(2);
    account.text2 = "t";
    ByteStream out;
    WriteRecord(out, account);
    const Bytes zeroDate(8, 0);
    // The texts the back end fills are as constructed.
    ByteStream unset;
    // The bytes of a default String are taken from the writer itself, so the expectation below
    // holds whether such a string is written as null or as empty.
    RecordField::Write(unset, String());
    const Bytes unsetText = kitTest::BytesOf(*unset.GetContentBuffer());
    EXPECT_EQ(kitTest::BytesOf(*out.GetContentBuffer()),
              Concat({{4, 3, 2, 1}, Text("n"), {32, 0, 0, 0}, Text("e"), zeroDate, {2, 0, 0, 0, 0, 0, 0, 0}, unsetText,
                      zeroDate, Text("t")}));

    Source in(kitTest::BytesOf(*out.GetContentBuffer()));
    AccountData back;
    ReadRecord(in.stream, back);
    EXPECT_FALSE(in.stream.HasError());
    // Also shows that the unset text between the dates comes back equal to a default one.
    EXPECT_TRUE(back == account);

    // Cut short: the flag, and the fields read so far kept.
    Source cut(Bytes{7, 0, 0, 0, 3, 0});
    // The first four bytes are a whole principalId of 7; the two after them are not enough for the
    // next field.
    BasicAccountInfo found;
    ReadRecord(cut.stream, found);
    EXPECT_TRUE(cut.stream.HasError());
    EXPECT_EQ(found.principalId, 7u);
}

TEST(AccountRecordsTest, AccountInfoClearAssignAndCustomFields)
{
    AccountInfo info;
    info.accountData.principalId = 1234;
    info.accountData.flags = 32;
    info.accountData.date1 = DateTime(9);
    info.GetName() = "pilot";
    info.accountData.email = "p@x";
    info.SetPassword("hunter2");
    info.SetSecretQuestion("Q");
    info.SetAnswer("A");
    // Set away from the default, so that both the copy and the later clearing can be seen on this
    // field.
    info.SetGender(false);
    info.SetCountry("FR");
    for (uint32_t i = 1; i <= 3; ++i)
        info.SetCustom(i, String(std::to_string(i).c_str()));

    // Indices outside 1..3: custom1 read, nothing set.
    EXPECT_EQ(std::string(info.GetCustom(4).CStr()), "1");
    info.SetCustom(0, "zero");
    EXPECT_EQ(std::string(info.GetCustom(1).CStr()), "1");
    EXPECT_EQ(std::string(info.GetCustom(2).CStr()), "2");
    EXPECT_EQ(std::string(info.GetCustom(3).CStr()), "3");

    // A deep copy: later changes to the source do not show.
    AccountInfo copy;
    copy.Assign(info);
    EXPECT_NE(static_cast<Data*>(copy.publicData.Get()), static_cast<Data*>(info.publicData.Get()));
    info.SetCustom(2, "changed");
    info.SetAnswer("B");
    EXPECT_EQ(std::string(copy.GetCustom(2).CStr()), "2");
    EXPECT_EQ(std::string(copy.GetAnswer().CStr()), "A");
    EXPECT_EQ(std::string(copy.GetPassword().CStr()), "hunter2");
    // Still equal, because only the custom field and the answer were changed in the source since
    // the copy.
    EXPECT_TRUE(copy.accountData == info.accountData);
    EXPECT_FALSE(copy.GetGender());

    // Clearing keeps the id, flags and dates, and gives the defaults (male) back.
    info.Clear();
    EXPECT_EQ(info.accountData.principalId, 1234u);
    EXPECT_EQ(info.accountData.flags, 32u);
    EXPECT_TRUE(info.accountData.date1 == DateTime(9));
    EXPECT_TRUE(info.GetGender());
    EXPECT_TRUE(info.GetName().IsEmpty());
    EXPECT_TRUE(info.accountData.email.IsEmpty());
    EXPECT_TRUE(info.GetPassword().IsEmpty());
    EXPECT_TRUE(info.GetAnswer().IsEmpty());
    EXPECT_TRUE(info.GetCountry().IsEmpty());

    PasswordRecoveryInfo recovery;
    recovery.name = "n";
    recovery.email = "e";
    recovery.secretQuestion = "q";
    recovery.Clear();
    EXPECT_TRUE(recovery.name.IsEmpty() && recovery.email.IsEmpty() && recovery.secretQuestion.IsEmpty());
}

TEST(AccountRecordsTest, WipedTextsLeaveNoCharacters)
{
    String text("secret-word");
    // Taken before the wipe, so the loop looks at the original storage. This needs WipeText to
    // clear the characters in place; if it moved or freed them, the pointer would no longer be
    // valid.
    const char* characters = text.CStr();
    // The whole capacity is checked, not just the 11 characters of the word, so nothing may remain
    // behind the text's end either.
    const uint32_t capacity = text.GetCapacity();
    WipeText(text);
    for (uint32_t i = 0; i < capacity; ++i)
        EXPECT_EQ(characters[i], 0) << i;
    // The cast picks the const char* constructor. Wiping a null string must neither write through
    // the missing text nor turn it into an empty one.
    String none(static_cast<const char*>(nullptr));
    WipeText(none);
    EXPECT_TRUE(none.IsNull());
}
}  // namespace accountRecordsTest
