// The test server's account service served in this process, request by request: every request
// cut short is refused with nothing stored; creation's name and e-mail rules; the guest may only
// create and reset, and resets only the account whose question its own session answered right,
// once; answers are limited per account; users never reach the guest's reset; GetAccountInfo
// never returns the answer; name searches match like-patterns and never list the guest.

#include <gtest/gtest.h>

#include <sodium.h>

#include <functional>
#include <string>
#include <vector>

#include "KV_AccountManagement.h"
#include "KV_Authentication.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Data/Message.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Records/AccountRecords.h"
#include "kit/Records/RecordFields.h"
#include "kit/Records/ResultRange.h"
#include "kit/Services/AccountManagementProtocol.h"

namespace kitAccountRequestsTest
{
using namespace Ostrel;
// Requests and replies are compared in this form: a 4-byte method id followed by its values,
// without the length header that a Message's buffer carries in front.
typedef std::vector<uint8_t> Bytes;
typedef AccountManagementProtocol M;

// The key as text, the form a password takes inside the creation, change and reset requests below;
// the plain password is never put in a request.
std::string KeyTextOf(const char* password)
{
    Key key;
    KerberosEncryption::DeriveInitialHash(key, password);
    return key.ToString().CStr();
}

// The same derivation as KeyTextOf, left as a Key because KeyMatches compares keys; a test that
// sends KeyTextOf(p) can later check InitialOf(p).
Key InitialOf(const char* password)
{
    Key key;
    KerberosEncryption::DeriveInitialHash(key, password);
    return key;
}

// A request's bytes (method id, then the values the writer puts).
Bytes RequestOf(uint32_t method, const std::function<void(Message&)>& values)
{
    Message request;
    request.Write(method);
    values(request);
    Buffer* buffer = request.GetBuffer();
    // The first 4 bytes of the buffer are the length header. They are dropped here and written
    // anew by Serve, so a payload can be cut anywhere and still get a header that fits it.
    return Bytes(buffer->GetContent() + 4, buffer->GetContent() + buffer->GetLength());
}

// Builds the writer that RequestOf runs after the method id. The fold over the comma operator
// writes the values strictly left to right, so the argument order is the wire order.
template <class... T>
std::function<void(Message&)> Values(const T&... values)
{
    // Captured by copy: the arguments are often temporaries, while the writer may run after they
    // are gone.
    return [=](Message& out) { (RecordField::Write(out, values), ...); };
}

// Each test gets its own service and account store holding the guest and one user, Galland.
// Requests go straight into Serve, with no connection or login, so a test picks the principal and
// the session freely.
class KitServerAccountRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The adapter is reached through GetInstance and outlives the fixture, so TearDown has to
        // unregister both types by name or they would still be registered when the next test
        // starts.
        AnyDataAdapter::GetInstance()->RegisterPrototype(new AccountInfoPublicData());
        AnyDataAdapter::GetInstance()->RegisterPrototype(new AccountInfoPrivateData());
        kitServer::KvAccountManagement::Settings settings;
        // libsodium's lowest accepted costs, because every stored or checked password may be
        // hashed and these tests only need the outcome.
        settings.hashOps = crypto_pwhash_OPSLIMIT_MIN;
        settings.hashMemory = crypto_pwhash_MEMLIMIT_MIN;
        // TheGuestResetsOnlyWhatItsOwnSessionAnsweredOnce counts its answers against this limit;
        // changing it moves the point at which that test expects a refusal.
        settings.answersPerMinute = 3;
        std::string why;
        ASSERT_TRUE(service.Start(settings, &why)) << why;
        guest = service.GetGuestPrincipal();
        ASSERT_NE(guest, 0u);
        // No guest password is set in the settings above, so this checks the one the service
        // starts with by default.
        EXPECT_TRUE(accounts.KeyMatches(guest, InitialOf("r3kwmpzoqla")));
        // Galland is made through the service itself, as a client would do it. Success here is a
        // bare method id, hence 4 bytes; a refusal would leave the reply empty.
        const Bytes reply = Serve(guest, &guestSession, CreateWithData("Galland", "JG26", "dolfo@jg26.example", "Cigar"));
        ASSERT_EQ(reply.size(), 4u) << "created";
        // The reply carries no principal id, so it is looked up by name.
        user = accounts.FindPrincipal("Galland");
        ASSERT_NE(user, 0u);
    }
    void TearDown() override
    {
        AnyDataAdapter::GetInstance()->UnregisterPrototype(AccountInfoPublicData::TypeName);
        AnyDataAdapter::GetInstance()->UnregisterPrototype(AccountInfoPrivateData::TypeName);
    }
    static Bytes CreateWithData(const char* name, const char* password, const char* email, const char* answer)
    {
        return RequestOf(M::CreateAccountWithCustomData, [=](Message& out) {
            RecordField::Write(out, String(name));
            RecordField::Write(out, String(KeyTextOf(password).c_str()));
            RecordField::Write(out, uint32_t(32));
            RecordField::Write(out, String(email));
            CustomDataHolder<PublicData> publicData(new AccountInfoPublicData());
            AccountInfoPrivateData* secret = new AccountInfoPrivateData();
            // The question is the same for every account made here; later tests expect this text
            // back.
            secret->secretQuestion = "Smoke?";
            secret->answer = answer;
            CustomDataHolder<PrivateData> privateData(secret);
            publicData.Write(out);
            privateData.Write(out);
        });
    }
    static Bytes Reset(const char* name, const char* email, const char* password)
    {
        return RequestOf(M::ChangePasswordByGuest,
                         Values(String(name), String(email), String(KeyTextOf(password).c_str())));
    }
    // The answer's body (empty: refused or unread).
    Bytes Serve(uint32_t principal, const void* session, const Bytes& payload)
    {
        const uint32_t count = uint32_t(payload.size());
        Buffer* bytes = new Buffer(count + 4);
        // Little-endian length of the payload alone, not counting these 4 bytes: 300 bytes give 2C
        // 01 00 00.
        const uint8_t header[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
        bytes->WriteAt(header, 4, -1);
        // An empty payload is a real case, the cut at 0, and an empty vector's data() may be null.
        if (count != 0)
            bytes->WriteAt(payload.data(), count, -1);
        Message request(bytes);
        // The message keeps its own reference, so the one from new is given up here.
        bytes->Release();
        Message body;
        bool respond = false;
        service.Serve(principal, session, request, body, respond);
        Buffer* out = body.GetBuffer();
        // A body nobody wrote to holds only its header and comes out empty. The respond flag is
        // not looked at, so tests tell a refusal by the empty result alone.
        return Bytes(out->GetContent() + 4, out->GetContent() + out->GetLength());
    }

    kitServer::KvAuthentication accounts;
    // Must stay declared after accounts: it is built with a reference to it and has to be
    // destroyed first.
    kitServer::KvAccountManagement service{accounts, nullptr};
    uint32_t guest = 0;
    uint32_t user = 0;
    // Only the addresses of these two are used, as two distinct session identities; their values
    // mean nothing.
    int guestSession = 0;
    int otherSession = 0;
};

TEST_F(KitServerAccountRequests, EveryRequestCutShortIsRefusedAndStoresNothing)
{
    // The creations all use the unused name Rall and the password requests use "y", so anything
    // stored by mistake shows up in the account count or in Galland's key below.
    const std::vector<Bytes> requests = {
        RequestOf(M::CreateAccount, Values(String("Rall"), String(KeyTextOf("x").c_str()), uint32_t(32), String("g@r"))),
        CreateWithData("Rall", "x", "g@r", "a"),
        RequestOf(M::CustomCreateAccount, [](Message& out) {
            RecordField::Write(out, String("Rall"));
            RecordField::Write(out, String(KeyTextOf("x").c_str()));
            RecordField::Write(out, uint32_t(32));
            RecordField::Write(out, String("g@r"));
            CustomDataHolder<PublicData>(new AccountInfoPublicData()).Write(out);
        }),
        RequestOf(M::ChangePassword, Values(String(KeyTextOf("y").c_str()))),
        Reset("Galland", "dolfo@jg26.example", "y"),
        RequestOf(M::FindByNameLike, Values(uint32_t(0), String("%"), ResultRange(0, 10))),
    };
    const size_t before = accounts.ListAccounts().size();
    for (const Bytes& whole : requests)
        for (size_t cut = 0; cut < whole.size(); ++cut)
        {
            SCOPED_TRACE(cut);
            // Lengths 0 to size - 1, never the whole request. Serve writes a header matching the
            // cut length, so what is tested is missing values, not a wrong length.
            const Bytes part(whole.begin(), whole.begin() + long(cut));
            EXPECT_TRUE(Serve(guest, &guestSession, part).empty());
            EXPECT_TRUE(Serve(user, &otherSession, part).empty());
        }
    EXPECT_EQ(accounts.ListAccounts().size(), before);
    EXPECT_TRUE(accounts.KeyMatches(user, InitialOf("JG26")));
    // A key text that is not 32 hex digits creates nothing.
    const Bytes badKey = RequestOf(M::CreateAccount, Values(String("Rall"), String("ZZ"), uint32_t(0), String("")));
    // Unlike a cut request, a complete one with a bad value gets a reply, carrying a failure code.
    EXPECT_EQ(Serve(guest, &guestSession, badKey), RequestOf(0x8001, Values(Result(0x8001000A))));
    EXPECT_EQ(accounts.FindPrincipal("Rall"), 0u);
}

TEST_F(KitServerAccountRequests, CreationChecksTheNameAndTheMail)
{
    struct Case
    {
        std::string name;
        std::string email;
        uint32_t code;
    };
    // Both sides of each limit: a name of 32 characters passes and 33 fails, a mail of 254 passes
    // and 255 fails. A space is allowed in a name but a tab is not, and Galland is already taken
    // by SetUp.
    const Case cases[] = {
        {"Galland", "a@b", 0x80030066}, {"", "a@b", 0x80030064},          {std::string(33, 'n'), "a@b", 0x80030064},
        {"tab\there", "a@b", 0x80030064}, {"Adolf Galland", "a@b", 0x00010001}, {"Rall", std::string(255, 'e'), 0x8001000A},
        {std::string(32, 'n'), std::string(254, 'e'), 0x00010001},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes reply = Serve(guest, &guestSession,
                                  RequestOf(M::CreateAccount, Values(String(c.name.c_str()), String(KeyTextOf("p").c_str()),
                                                                     uint32_t(32), String(c.email.c_str()))));
        EXPECT_EQ(reply, RequestOf(0x8001, Values(Result(c.code))));
    }
    // A control character is not printable.
    const std::string control = std::string("ctl") + char(1);
    EXPECT_EQ(Serve(guest, &guestSession,
                    RequestOf(M::CreateAccount, Values(String(control.c_str()), String(KeyTextOf("p").c_str()),
                                                       uint32_t(0), String("")))),
              RequestOf(0x8001, Values(Result(0x80030064))));
    EXPECT_EQ(accounts.FindPrincipal(control), 0u);
}

TEST_F(KitServerAccountRequests, TheGuestResetsOnlyWhatItsOwnSessionAnsweredOnce)
{
    const char* email = "dolfo@jg26.example";
    // No answer yet, then a wrong one: refused.
    EXPECT_TRUE(Serve(guest, &guestSession, Reset("Galland", email, "new")).empty());
    // A wrong answer counts towards the limit of three too; this is the first.
    EXPECT_FALSE(service.AnswerSecretQuestion(guest, &guestSession, "Galland", email, "Pipe"));
    EXPECT_TRUE(Serve(guest, &guestSession, Reset("Galland", email, "new")).empty());
    std::string question;
    EXPECT_TRUE(service.AskSecretQuestion("Galland", email, question));
    EXPECT_EQ(question, "Smoke?");
    // Name and mail must both match before the question is given out.
    EXPECT_FALSE(service.AskSecretQuestion("Galland", "other@mail", question));
    // Right in the other session: this one still may not reset, nor the other one for another mail.
    EXPECT_TRUE(service.AnswerSecretQuestion(guest, &otherSession, "Galland", email, "Cigar"));
    // The refused attempts from here on must not use up the right answer given in the other
    // session, since the reset further down still has to succeed with it.
    EXPECT_TRUE(Serve(guest, &guestSession, Reset("Galland", email, "new")).empty());
    EXPECT_TRUE(Serve(guest, &otherSession, Reset("Galland", "other@mail", "new")).empty());
    // A user never resets, even on a session that answered.
    EXPECT_TRUE(Serve(user, &otherSession, Reset("Galland", email, "new")).empty());
    EXPECT_TRUE(accounts.KeyMatches(user, InitialOf("JG26")));
    EXPECT_EQ(Serve(guest, &otherSession, Reset("Galland", email, "new")), RequestOf(0x8018, Values()));
    EXPECT_TRUE(accounts.KeyMatches(user, InitialOf("new")));
    // Once per right answer.
    EXPECT_TRUE(Serve(guest, &otherSession, Reset("Galland", email, "again")).empty());
    EXPECT_TRUE(accounts.KeyMatches(user, InitialOf("new")));
    // Three answers to one account a minute: the fourth is refused, right or not.
    EXPECT_TRUE(service.AnswerSecretQuestion(guest, &otherSession, "Galland", email, "Cigar"));
    // The answers so far were Pipe, Cigar and Cigar, which makes three; asking for the question
    // and resetting did not count. This fourth one is right and still refused.
    EXPECT_FALSE(service.AnswerSecretQuestion(guest, &otherSession, "Galland", email, "Cigar"));
}

TEST_F(KitServerAccountRequests, EachSideReachesOnlyItsOwnMethods)
{
    const Bytes info = RequestOf(M::GetAccountInfo, Values());
    const Bytes find = RequestOf(M::FindByNameLike, Values(uint32_t(0), String("%a%"), ResultRange(0, 10)));
    const Bytes change = RequestOf(M::ChangePassword, Values(String(KeyTextOf("JV44").c_str())));
    for (const Bytes& request : {info, find, change})
    {
        EXPECT_TRUE(Serve(guest, &guestSession, request).empty());
        EXPECT_TRUE(Serve(0, &guestSession, request).empty());
        // A principal no account has.
        EXPECT_TRUE(Serve(4242, &guestSession, request).empty());
    }
    // The user's own data, the question but never the answer.
    Bytes reply = Serve(user, &otherSession, info);
    // A reply of 4 bytes or fewer would have no values to read.
    ASSERT_GT(reply.size(), 4u);
    // The reply gets its length header back so that it can be read as a message.
    Buffer* bytes = new Buffer(uint32_t(reply.size() + 4));
    const uint32_t count = uint32_t(reply.size());
    bytes->WriteAt(&count, 4, -1);
    bytes->WriteAt(reply.data(), count, -1);
    Message in(bytes);
    bytes->Release();
    uint32_t method = 0;
    AccountData account;
    CustomDataHolder<PublicData> publicData;
    CustomDataHolder<PrivateData> privateData;
    ASSERT_TRUE(in.Read(method));
    EXPECT_EQ(method, 0x8016u);
    // The reads must follow the order of the reply: account, public data, private data.
    RecordField::Read(in, account);
    ASSERT_TRUE(publicData.Read(in));
    ASSERT_TRUE(privateData.Read(in));
    EXPECT_EQ(account.principalId, user);
    EXPECT_EQ(account.name, "Galland");
    EXPECT_EQ(account.email, "dolfo@jg26.example");
    // The cast relies on the private data being of the type registered in SetUp.
    const AccountInfoPrivateData* secret = static_cast<const AccountInfoPrivateData*>(privateData.Get());
    EXPECT_EQ(secret->secretQuestion, "Smoke?");
    EXPECT_EQ(secret->answer, "");

    // The search: like-patterns, never the guest, patterns bounded.
    BasicAccountInfoList expected;
    BasicAccountInfo galland;
    galland.principalId = user;
    galland.name = "Galland";
    expected.push_back(galland);
    // Lower-case "gal%" finds Galland, so matching ignores case. Replies are compared byte for
    // byte, so the fields left at their defaults in the expected entry have to match as well.
    EXPECT_EQ(Serve(user, &otherSession, RequestOf(M::FindByNameLike, Values(uint32_t(0), String("gal%"), ResultRange(0, 10)))),
              RequestOf(0x8019, Values(expected)));
    // Each underscore stands for exactly one character.
    EXPECT_EQ(Serve(user, &otherSession, RequestOf(M::FindByNameLike, Values(uint32_t(0), String("G_ll_nd"), ResultRange(0, 10)))),
              RequestOf(0x8019, Values(expected)));
    // A lone % matches every name, yet only Galland comes back: the guest is left out.
    EXPECT_EQ(Serve(user, &otherSession, RequestOf(M::FindByNameLike, Values(uint32_t(0), String("%"), ResultRange(0, 10)))),
              RequestOf(0x8019, Values(expected)));
    // Starting at 1 skips the only match, which gives an empty list and not a refusal.
    EXPECT_EQ(Serve(user, &otherSession, RequestOf(M::FindByNameLike, Values(uint32_t(0), String("%"), ResultRange(1, 10)))),
              RequestOf(0x8019, Values(BasicAccountInfoList())));
    // These 257 percent signs would match any name, so the empty list can only come from the bound
    // on the pattern's length.
    const std::string longPattern(257, '%');
    EXPECT_EQ(Serve(user, &otherSession,
                    RequestOf(M::FindByNameLike, Values(uint32_t(0), String(longPattern.c_str()), ResultRange(0, 10)))),
              RequestOf(0x8019, Values(BasicAccountInfoList())));

    // The user's own password change acts for the connection's principal only.
    EXPECT_EQ(Serve(user, &otherSession, change), RequestOf(0x8004, Values(true)));
    EXPECT_TRUE(accounts.KeyMatches(user, InitialOf("JV44")));
}
}  // namespace kitAccountRequestsTest
