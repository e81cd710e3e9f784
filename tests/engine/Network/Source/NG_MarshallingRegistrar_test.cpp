// The message registry numbers classes by descending name, whatever the order they registered in.

#include "Network/NG_MarshallingRegistrar.h"
#include "TW_TestSupport.h"
#include "Tracing/CR_Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Classes whose type records carry the names under test; none joins the start-up list.
class RegTestConnected : public ngDataChunk
{
    NG_DECLARE_CHUNK(RegTestConnected)
};
class RegTestDisconnected : public ngDataChunk
{
    NG_DECLARE_CHUNK(RegTestDisconnected)
};
class RegTestDirect : public ngDataChunk
{
    NG_DECLARE_CHUNK(RegTestDirect)
};
class RegTestPrefix : public ngDataChunk
{
    NG_DECLARE_CHUNK(RegTestPrefix)
};
}  // namespace

// The string given here is what GetType()->GetName() returns, so the numbering sorts on
// "ngPeerConnected" and not on the C++ class name RegTestConnected.
NG_DEFINE_CHUNK_NAMED(RegTestConnected, "ngPeerConnected")
NG_DEFINE_CHUNK_NAMED(RegTestDisconnected, "ngPeerDisconnected")
NG_DEFINE_CHUNK_NAMED(RegTestDirect, "ngPeerDirectConnectRequest")
NG_DEFINE_CHUNK_NAMED(RegTestPrefix, "ngPeer")

namespace
{
// Links the nodes into a list in the given order (front first) and numbers it.
std::vector<std::string> Number(ngMarshallingRegistrar& registrar, std::vector<ngChunkRegistration*> order)
{
    // Every m_next is rewritten, the last one to null, so the same nodes can be linked again in
    // another order without a stale link surviving.
    for (size_t i = 0; i < order.size(); ++i)
        order[i]->m_next = i + 1 < order.size() ? order[i + 1] : nullptr;
    registrar.Build(order.empty() ? nullptr : order[0]);
    std::vector<std::string> names;
    // The position in the result is the id: names[0] belongs to the class numbered 0.
    for (uint32_t id = 0; id < registrar.GetTypeCount(); ++id)
        names.push_back(registrar.GetPrototype(id)->GetType()->GetName());
    return names;
}
}  // namespace

TEST(ngMarshallingRegistrar, IdsFollowDescendingNamesWhateverTheOrder)
{
    ngChunkRegistration connected{nullptr, &RegTestConnected::s_prototype};
    ngChunkRegistration disconnected{nullptr, &RegTestDisconnected::s_prototype};
    ngChunkRegistration direct{nullptr, &RegTestDirect::s_prototype};
    ngChunkRegistration prefix{nullptr, &RegTestPrefix::s_prototype};
    // Descending order is settled at the first differing character: "ngPeerDis" comes before
    // "ngPeerDir" because 's' is above 'r', and both come before "ngPeerC" because 'D' is above
    // 'C'.
    const std::vector<std::string> expected = {"ngPeerDisconnected", "ngPeerDirectConnectRequest", "ngPeerConnected"};
    const std::vector<std::vector<ngChunkRegistration*>> orders = {
        {&connected, &disconnected, &direct}, {&direct, &connected, &disconnected}, {&disconnected, &direct, &connected}};
    for (const auto& order : orders)
    {
        ngMarshallingRegistrar registrar;
        EXPECT_EQ(Number(registrar, order), expected);
        EXPECT_EQ(registrar.GetTypeCount(), 3);
        // Number must have run first. A fresh temporary can show the id because GetTypeId points
        // into the class's static prototype; the ids 0, 1 and 2 match the positions in expected.
        EXPECT_EQ(*RegTestDisconnected().GetTypeId(), 0);
        EXPECT_EQ(*RegTestDirect().GetTypeId(), 1);
        EXPECT_EQ(*RegTestConnected().GetTypeId(), 2);
    }
    // A name that is a prefix of another sorts below it.
    ngMarshallingRegistrar registrar;
    EXPECT_EQ(Number(registrar, {&prefix, &connected})[1], "ngPeer");
}

TEST(ngMarshallingRegistrar, ANodePushedTwiceGetsOneId)
{
    ngChunkRegistration connected{nullptr, &RegTestConnected::s_prototype};
    ngChunkRegistration direct{nullptr, &RegTestDirect::s_prototype};
    // Pushes at the head, done by hand: direct, then connected, then direct once more.
    direct.m_next = nullptr;
    connected.m_next = &direct;
    direct.m_next = &connected;  // pushed again: the list runs back into itself
    ngChunkRegistration* head = &direct;
    ngMarshallingRegistrar registrar;
    // The list now runs direct, connected, direct and so on with no null end, so Build returns
    // only if it stops at a node it has already met.
    registrar.Build(head);
    EXPECT_EQ(registrar.GetTypeCount(), 2);

    // Two nodes for the same class also give it one id.
    ngChunkRegistration again{nullptr, &RegTestConnected::s_prototype};
    ngMarshallingRegistrar second;
    // Number relinks the nodes, which breaks the ring made above. Three nodes go in, but again and
    // connected share one prototype, so two names come out.
    EXPECT_EQ(Number(second, {&again, &direct, &connected}),
              (std::vector<std::string>{"ngPeerDirectConnectRequest", "ngPeerConnected"}));
}

TEST(ngMarshallingRegistrar, LookupsAndInstances)
{
    ngChunkRegistration connected{nullptr, &RegTestConnected::s_prototype};
    ngChunkRegistration direct{nullptr, &RegTestDirect::s_prototype};
    ngMarshallingRegistrar registrar;
    // Called only for linking and building; direct gets id 0 and connected id 1, which makes 2 the
    // first id past the end.
    Number(registrar, {&connected, &direct});
    EXPECT_EQ(registrar.GetPrototype(2), nullptr);
    EXPECT_EQ(registrar.GetPrototype(0xFFFF), nullptr);
    EXPECT_EQ(registrar.FindPrototype(&RegTestDirect::s_rtti), &RegTestDirect::s_prototype);
    // The class has a prototype, but no node for it was given to this registrar, so the lookup
    // yields null.
    EXPECT_EQ(registrar.FindPrototype(&RegTestDisconnected::s_rtti), nullptr);

    // Instances keep 0xFFFF; the id comes from the prototype.
    RegTestDirect instance;
    EXPECT_EQ(instance.m_typeId, ngDataChunk::NoTypeId);
    EXPECT_EQ(instance.GetTypeId(), &RegTestDirect::s_prototype.m_typeId);
    EXPECT_TRUE(registrar.IsRegistered(instance));
    EXPECT_FALSE(registrar.IsRegistered(RegTestDisconnected()));
    // CreateNew hands over a raw pointer that the caller must delete, hence the unique_ptr.
    std::unique_ptr<ngDataChunk> made(instance.CreateNew());
    EXPECT_EQ(made->GetType(), &RegTestDirect::s_rtti);
    EXPECT_EQ(made->m_typeId, ngDataChunk::NoTypeId);

    // Type records carry the two bases.
    EXPECT_TRUE(RegTestDirect::s_rtti.IsDerivedFrom(&ngDataChunk::s_rtti));
    EXPECT_TRUE(RegTestDirect::s_rtti.IsDerivedFrom(&sfSerialisable::s_rtti));
}

TEST(ngMarshallingRegistrar, TheStartUpListHoldsTheTerminator)
{
    ngMarshallingRegistrar::Initialise();
    const ngMarshallingRegistrar* registrar = ngMarshallingRegistrar::Get();
    // An ASSERT, because the lines below dereference the pointer.
    ASSERT_NE(registrar, nullptr);
    EXPECT_NE(registrar->FindPrototype(&ngStreamTerminator::s_rtti), nullptr);
    const uint16_t count = registrar->GetTypeCount();
    ngMarshallingRegistrar::Initialise();  // again: the same numbering
    // Get is called again instead of reusing the earlier pointer, so the check does not depend on
    // Initialise keeping the same object.
    EXPECT_EQ(ngMarshallingRegistrar::Get()->GetTypeCount(), count);
}

TEST(ngDataChunk, AClassWithoutItsOwnReceiveReportsIt)
{
    // The log instance is shared, so the previous test function is kept and put back on the last
    // line. The checks between are EXPECTs, which carry on after a failure, so that restore is
    // still reached.
    const crLogFatalTest previous = crLog_SetFatalTest(crLog_GetInstance(), [](int32_t) { return false; });
    ngDataChunk_ResetUnhandledLog();
    twLogCapture capture;
    RegTestDirect chunk;
    // RegTestDirect has no OnReceive of its own, so the base version runs. The capture has to
    // exist before this call for its text to hold the message.
    EXPECT_FALSE(chunk.OnReceive(0));
    EXPECT_NE(capture.Text().find("Polymorphism has failed, this function should be overridden by a specific ngDataChunk"),
              std::string::npos);
    crLog_SetFatalTest(crLog_GetInstance(), previous);
}
