// The account-management protocol's client side through a broker and an end point that keeps
// what it is sent: one table over its methods (request bytes, the reply's out values reaching
// their addresses), replies read with no addresses, lists replaced, holders of the wrong kind and
// failure replies that write only the registered failure flag or result.

#include <gtest/gtest.h>

#include <functional>

#include "../Calls/CallsTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Core/Core.h"
#include "kit/Services/AccountManagementProtocol.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace accountProtocolTest
{
using kitCallsTest::Bytes;
using kitCallsTest::FakeEndPoint;
using kitCallsTest::Framed;
using kitCallsTest::Join;
using kitCallsTest::KitString;
using kitCallsTest::Payload;
using kitCallsTest::U32;
using namespace Ostrel;

Bytes U64(uint64_t value)
{
    return Join({U32(uint32_t(value)), U32(uint32_t(value >> 32))});
}

Bytes HolderOf(const char* typeName, const Bytes& body)
{
    return Join({KitString(typeName), U32(uint32_t(body.size() + 4)), U32(uint32_t(body.size())), body});
}

const Bytes Empty = KitString("");
const Bytes PublicBody = Join({KitString("Ann"), {0}, U64(7), KitString("NZ"), KitString("c1"), Empty, Empty});
const Bytes PrivateBody = Join({KitString("Pet?"), KitString("Rex")});

class KitAccountProtocol : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AnyDataAdapter::GetInstance()->RegisterPrototype(new AccountInfoPublicData());
        AnyDataAdapter::GetInstance()->RegisterPrototype(new AccountInfoPrivateData());
        client.SetEndPoint(&endPoint);
        ASSERT_TRUE(broker.RegisterProtocol(&client));
    }
    void TearDown() override
    {
        broker.UnregisterProtocol(&client);
        AnyDataAdapter::GetInstance()->UnregisterPrototype(AccountInfoPublicData::TypeName);
        AnyDataAdapter::GetInstance()->UnregisterPrototype(AccountInfoPrivateData::TypeName);
    }
    void Deliver(const Bytes& message)
    {
        Buffer* buffer = kitTest::BufferOf(message);
        broker.ProcessMessage(&endPoint, buffer);
        buffer->Release();
    }
    static Bytes Reply(uint32_t callId, uint32_t method, const Bytes& values)
    {
        return Framed(Join({{25, 0x01}, U32(callId), U32(0x8000 + method), values}));
    }
    static Bytes Failure(uint32_t callId, uint32_t code) { return Framed(Join({{25, 0x00}, U32(code), U32(callId)})); }

    kitTest::KitCore kit{false};
    ProtocolRequestBroker broker;
    FakeEndPoint endPoint;
    AccountManagementProtocolClient client;
};

TEST_F(KitAccountProtocol, EveryMethodSendsItsArgumentsAndReadsItsOutValues)
{
    const String key("0123456789abcdef0123456789abcdef");
    const Bytes keyBytes = KitString("0123456789abcdef0123456789abcdef");
    Result result;
    bool done = false;
    String text;
    uint32_t id = 0;
    AccountData account;
    DataHolder holder;
    DataHolderList holders;
    BasicAccountInfoList found;
    DateTime dates[3];
    AccountInfo info;
    DataHolder publicHolder(new AccountInfoPublicData());
    DataHolder privateHolder(new AccountInfoPrivateData());
    const Bytes publicDefault = HolderOf("AccountInfoPublicData", Join({Empty, {1}, Bytes(8, 0), Empty, Empty, Empty, Empty}));
    const Bytes privateDefault = HolderOf("AccountInfoPrivateData", Join({Empty, Empty}));
    const Bytes accountBytes = Join({U32(77), KitString("pilot"), U32(32), KitString("p@x"), U64(1), U64(2), KitString("t1"),
                                     U64(3), KitString("t2")});
    const DateTime when(0x0102030405060708ull);

    struct Case
    {
        uint32_t method;
        std::function<bool(ProtocolCallContext&)> call;
        Bytes args;
        Bytes reply;
        std::function<void()> check;
    };
    const Case cases[] = {
        {1, [&](ProtocolCallContext& c) { return client.CallCreateAccount(&c, "pilot", key, 32, "p@x", &result); },
         Join({KitString("pilot"), keyBytes, U32(32), KitString("p@x")}), U32(0x80030066),
         [&] { EXPECT_EQ(result.GetReturnCode(), 0x80030066u); }},
        {2, [&](ProtocolCallContext& c) { return client.CallAccountMethod2(&c, 9); }, U32(9), {}, [] {}},
        {3, [&](ProtocolCallContext& c) { return client.CallAccountMethod3(&c, 9, when, "x", &result); },
         Join({U32(9), U64(when.GetValue()), KitString("x")}), U32(0x00010001), [&] { EXPECT_EQ(result.GetReturnCode(), 0x00010001u); }},
        // The key text of a password: 32 hex digits and the terminator, nothing else.
        {4, [&](ProtocolCallContext& c) { return client.CallChangePassword(&c, key, &done); }, keyBytes, {1},
         [&] { EXPECT_TRUE(done); }},
        {5, [&](ProtocolCallContext& c) { return client.CallAccountMethod5(&c, 9, &done); }, U32(9), {0},
         [&] { EXPECT_FALSE(done); }},
        {6, [&](ProtocolCallContext& c) { return client.CallAccountMethod6(&c, 9, &text); }, U32(9), KitString("six"),
         [&] { EXPECT_EQ(text, "six"); }},
        {7, [&](ProtocolCallContext& c) { return client.CallGetAccountData(&c, &result, &account); }, {},
         Join({U32(0x00010001), accountBytes}),
         [&] {
             EXPECT_EQ(account.principalId, 77u);
             EXPECT_EQ(account.email, "p@x");
             EXPECT_EQ(account.text2, "t2");
         }},
        {8, [&](ProtocolCallContext& c) { return client.CallGetCustomData(&c, &done, &holder); }, {},
         Join({{1}, HolderOf("AccountInfoPrivateData", PrivateBody)}),
         [&] {
             ASSERT_FALSE(holder.IsEmpty());
             EXPECT_EQ(static_cast<AccountInfoPrivateData*>(holder.Get())->answer, "Rex");
         }},
        {9, [&](ProtocolCallContext& c) { return client.CallGetCustomDataOf(&c, 77, &done, &holder); }, U32(77),
         Join({{1}, HolderOf("AccountInfoPublicData", PublicBody)}),
         [&] { EXPECT_TRUE(holder->IsA("AccountInfoPublicData")); }},
        {10, [&](ProtocolCallContext& c) { return client.CallGetCustomDataOfList(&c, AccountIdList{5, 6}, &done, &holders); },
         Join({U32(2), U32(5), U32(6)}),
         Join({{1}, U32(2), HolderOf("AccountInfoPublicData", PublicBody), HolderOf("AccountInfoPrivateData", PrivateBody)}),
         [&] { EXPECT_EQ(holders.size(), 2u); }},
        {11, [&](ProtocolCallContext& c) { return client.CallAccountMethod11(&c, "a", &result); }, KitString("a"),
         U32(0x00010001), [] {}},
        {12, [&](ProtocolCallContext& c) { return client.CallAccountMethod12(&c, "b", &result); }, KitString("b"),
         U32(0x00010001), [] {}},
        {13, [&](ProtocolCallContext& c) { return client.CallPutCustomData(&c, publicHolder, privateHolder, &result); },
         Join({publicDefault, privateDefault}), U32(0x00010001), [&] { EXPECT_FALSE(publicHolder.IsEmpty()); }},
        {14, [&](ProtocolCallContext& c) { return client.CallFindByNameRegex(&c, 1, "p.*", ResultRange(), &found); },
         Join({U32(1), KitString("p.*"), U32(0), U32(20)}), Join({U32(1), U32(77), KitString("pilot")}),
         [&] { ASSERT_EQ(found.size(), 1u); }},
        {15, [&](ProtocolCallContext& c) { return client.CallAccountMethod15(&c, 9, when, "y"); },
         Join({U32(9), U64(when.GetValue()), KitString("y")}), {}, [] {}},
        {16, [&](ProtocolCallContext& c) { return client.CallAccountMethod16(&c, 9, when, "y"); },
         Join({U32(9), U64(when.GetValue()), KitString("y")}), {}, [] {}},
        {17, [&](ProtocolCallContext& c) { return client.CallAccountMethod17(&c, "z"); }, KitString("z"), {}, [] {}},
        {18, [&](ProtocolCallContext& c) { return client.CallAccountMethod18(&c, 9, &text); }, U32(9), KitString("eighteen"),
         [&] { EXPECT_EQ(text, "eighteen"); }},
        // Three dates in table order.
        {19, [&](ProtocolCallContext& c) { return client.CallAccountMethod19(&c, 9, &dates[0], &dates[1], &dates[2]); },
         U32(9), Join({U64(11), U64(22), U64(33)}),
         [&] {
             EXPECT_EQ(dates[0].GetValue(), 11u);
             EXPECT_EQ(dates[1].GetValue(), 22u);
             EXPECT_EQ(dates[2].GetValue(), 33u);
         }},
        {20, [&](ProtocolCallContext& c) { return client.CallAccountMethod20(&c, &done); }, {}, {1},
         [&] { EXPECT_TRUE(done); }},
        {21, [&](ProtocolCallContext& c) {
             return client.CallCreateAccountWithCustomData(&c, "pilot", key, 32, "p@x", publicHolder, privateHolder);
         },
         Join({KitString("pilot"), keyBytes, U32(32), KitString("p@x"), publicDefault, privateDefault}), {}, [] {}},
        {22, [&](ProtocolCallContext& c) {
             return client.CallGetAccountInfo(&c, &info.accountData, &info.publicData, &info.privateData);
         },
         {}, Join({accountBytes, HolderOf("AccountInfoPublicData", PublicBody), HolderOf("AccountInfoPrivateData", PrivateBody)}),
         [&] {
             EXPECT_EQ(info.GetName(), "pilot");
             EXPECT_EQ(info.GetRealName(), "Ann");
             EXPECT_FALSE(info.GetGender());
             EXPECT_EQ(info.GetCustom(1), "c1");
             EXPECT_EQ(info.GetSecretQuestion(), "Pet?");
         }},
        {23, [&](ProtocolCallContext& c) { return client.CallUpdateAccount(&c, key, "p@x", publicHolder, privateHolder); },
         Join({keyBytes, KitString("p@x"), publicDefault, privateDefault}), {}, [] {}},
        {24, [&](ProtocolCallContext& c) { return client.CallChangePasswordByGuest(&c, "pilot", "p@x", key); },
         Join({KitString("pilot"), KitString("p@x"), keyBytes}), {}, [] {}},
        // A list that held entries holds only those of the reply.
        {25, [&](ProtocolCallContext& c) {
             found.clear();
             BasicAccountInfo old;
             old.name = "old";
             found.push_back(old);
             return client.CallFindByNameLike(&c, 1, "pi%", ResultRange(), &found);
         },
         Join({U32(1), KitString("pi%"), U32(0), U32(20)}), Join({U32(2), U32(1), KitString("a"), U32(2), KitString("b")}),
         [&] {
             ASSERT_EQ(found.size(), 2u);
             EXPECT_EQ(found.front().name, "a");
             EXPECT_EQ(found.back().name, "b");
         }},
        {26, [&](ProtocolCallContext& c) {
             return client.CallCustomCreateAccount(&c, "pilot", key, 32, "p@x", publicHolder, &id);
         },
         Join({KitString("pilot"), keyBytes, U32(32), KitString("p@x"), publicDefault}), U32(1234),
         [&] { EXPECT_EQ(id, 1234u); }},
        {27, [&](ProtocolCallContext& c) {
             return client.CallLookupOrCreateAccount(&c, "pilot", key, 32, "p@x", privateHolder, &id);
         },
         Join({KitString("pilot"), keyBytes, U32(32), KitString("p@x"), privateDefault}), U32(4321),
         [&] { EXPECT_EQ(id, 4321u); }},
    };
    for (const Case& c : cases)
    {
        ProtocolCallContext context;
        ASSERT_TRUE(c.call(context)) << c.method;
        EXPECT_EQ(Payload(endPoint.sent.back()), Join({{0x99}, U32(context.GetCallId()), U32(c.method), c.args})) << c.method;
        Deliver(Reply(context.GetCallId(), c.method, c.reply));
        EXPECT_EQ(context.GetState(), CallContext::CallSuccess) << c.method;
        c.check();
    }
}

TEST_F(KitAccountProtocol, RepliesWithoutAddressesWrongKindsAndFailures)
{
    // Null addresses: the holders are made and dropped, the caller's data untouched.
    {
        AccountInfo info;
        info.SetRealName("Kept");
        ProtocolCallContext context;
        ASSERT_TRUE(client.CallGetAccountInfo(&context, nullptr, nullptr, nullptr));
        Deliver(Reply(context.GetCallId(), 22,
                      Join({U32(1), Empty, U32(0), Empty, U64(0), U64(0), Empty, U64(0), Empty,
                            HolderOf("AccountInfoPublicData", PublicBody), HolderOf("AccountInfoPrivateData", PrivateBody)})));
        EXPECT_EQ(context.GetState(), CallContext::CallSuccess);
        EXPECT_EQ(info.GetRealName(), "Kept");
    }
    // A private record where the public one belongs fails the call; the held record stays.
    {
        AccountInfo info;
        info.SetRealName("Kept");
        info.GetName() = "mine";
        ProtocolCallContext context;
        ASSERT_TRUE(client.CallGetAccountInfo(&context, &info.accountData, &info.publicData, &info.privateData));
        Deliver(Reply(context.GetCallId(), 22,
                      Join({U32(1), KitString("theirs"), U32(0), Empty, U64(0), U64(0), Empty, U64(0), Empty,
                            HolderOf("AccountInfoPrivateData", PrivateBody), HolderOf("AccountInfoPrivateData", PrivateBody)})));
        EXPECT_EQ(context.GetState(), CallContext::CallFailure);
        EXPECT_EQ(info.GetRealName(), "Kept");
        EXPECT_EQ(info.GetName(), "mine");
    }
    // A failure reply writes only the registered failure flag or result.
    {
        bool done = true;
        bool flag = true;
        ProtocolCallContext context;
        context.SetFailureFlagAddress(&flag);
        ASSERT_TRUE(client.CallChangePassword(&context, "00", &done));
        Deliver(Failure(context.GetCallId(), 0x80030065));
        EXPECT_EQ(context.GetState(), CallContext::CallFailure);
        EXPECT_FALSE(flag);
        EXPECT_TRUE(done);

        Result result;
        Result failure;
        ProtocolCallContext create;
        create.SetFailureResultAddress(&failure);
        ASSERT_TRUE(client.CallCreateAccount(&create, "n", "00", 32, "e", &result));
        Deliver(Failure(create.GetCallId(), 0x80030066));
        EXPECT_EQ(failure.GetReturnCode(), 0x80030066u);
        EXPECT_NE(result.GetReturnCode(), 0x80030066u);
    }
    // A short list, an unknown method and empty holders to send.
    {
        BasicAccountInfoList found;
        ProtocolCallContext context;
        ASSERT_TRUE(client.CallFindByNameLike(&context, 1, "x", ResultRange(), &found));
        Deliver(Reply(context.GetCallId(), 25, Join({U32(5), U32(1)})));
        EXPECT_EQ(context.GetState(), CallContext::CallFailure);
        EXPECT_TRUE(found.empty());

        ProtocolCallContext unknown;
        ASSERT_TRUE(client.CallAccountMethod20(&unknown, nullptr));
        Deliver(Framed(Join({{25, 0x01}, U32(unknown.GetCallId()), U32(0x8000 + 99)})));
        EXPECT_EQ(unknown.GetState(), CallContext::CallFailure);

        const size_t sent = endPoint.sent.size();
        ProtocolCallContext empty;
        EXPECT_FALSE(client.CallUpdateAccount(&empty, "00", "e", DataHolder(), DataHolder()));
        EXPECT_EQ(endPoint.sent.size(), sent);
        EXPECT_EQ(empty.GetState(), CallContext::Available);
    }
}
}  // namespace accountProtocolTest
