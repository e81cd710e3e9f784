// The statics of the kit's UI states and service clients: what they hold when the program's entry
// has run, and the gathering adapter's use count, prototypes and current adapter.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kit/Core/Data/ByteStream.h"
#include "kit/Core/Data/Message.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"
#include "kit/Services/ConveneProductInfo.h"
#include "kit/Services/UIStateResult.h"

namespace
{
using namespace Ostrel;

// Nothing in this program changes the statics below: what they hold is what static
// initialisation made.
TEST(ServiceStaticsTest, MadeBeforeTheEntryRuns)
{
    // The product record is in the product list before anything asked for it.
    ProductInfo* product = ProductInfo::Find(ConveneProductInfo::ProductKey);
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product, ConveneProductInfo::GetInstance());
    EXPECT_STREQ(product->GetName(), "Ostrel Convene");
    EXPECT_EQ(product->GetVersionText(), "Version 2009.3");
    EXPECT_STREQ(product->GetProductCode(), "CONVENE");
    EXPECT_STREQ(product->GetShortBuildText(), "Version 2009.3 (Build 1885.44)");
    EXPECT_STREQ(product->GetLongBuildText(), "Version 2009.3 (Build 1885.44, Ansi, Release)");
    EXPECT_EQ(ConveneProductInfo::GetInstance(), ConveneProductInfo::GetInstance());

    const Result& last = GetLastUIResult();
    EXPECT_EQ(last.GetReturnCode(), 0x80010001u);
    EXPECT_STREQ(last.GetOriginFile(), "Result");
    EXPECT_EQ(last.GetOriginLine(), 41);

    AnyGatheringAdapter& adapter = AnyGatheringAdapter::GetStatic();
    EXPECT_EQ(adapter.GetUseCount(), 0u);
    EXPECT_EQ(adapter.GetPrototypeCount(), 0u);
    EXPECT_EQ(AnyGatheringAdapter::GetCurrent(), nullptr);
}

class Sortie : public Gathering
{
public:
    Data* CreateInstance() const override { return new Sortie(); }
    String GetDataType() const override { return "Sortie"; }
    void WriteTo(Message& message) const override { message.Write(slots); }
    void ExtractFrom(Message& message) override { message.Read(slots); }
    uint32_t slots = 0;
};

TEST(ServiceStaticsTest, GatheringAdapterCountsItsClients)
{
    AnyGatheringAdapter adapter;
    adapter.AcquireAdapter();
    adapter.AcquireAdapter();
    EXPECT_EQ(AnyGatheringAdapter::GetCurrent(), &adapter);
    ASSERT_TRUE(adapter.RegisterPrototype(new Sortie()));

    Sortie sortie;
    sortie.slots = 8;
    ByteStream stream;
    ASSERT_TRUE(adapter.Write(stream, sortie));
    Gathering* read = nullptr;
    ASSERT_TRUE(adapter.Read(stream, read));
    ASSERT_NE(dynamic_cast<Sortie*>(read), nullptr);
    EXPECT_EQ(static_cast<Sortie*>(read)->slots, 8u);
    delete read;

    // An unknown type with no dynamic prototype makes no gathering; the stream moves past it and
    // carries on.
    ByteStream unknown;
    unknown.WriteString("Convoy");
    unknown.Write(uint32_t(4));
    unknown.Write(uint32_t(0));
    EXPECT_TRUE(adapter.Read(unknown, read));
    EXPECT_FALSE(unknown.HasError());
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(unknown.GetRemaining(), 0u);

    adapter.ReleaseAdapter();
    EXPECT_EQ(adapter.GetPrototypeCount(), 1u);
    EXPECT_EQ(AnyGatheringAdapter::GetCurrent(), &adapter);
    adapter.ReleaseAdapter();
    EXPECT_EQ(adapter.GetUseCount(), 0u);
    EXPECT_EQ(adapter.GetPrototypeCount(), 0u);
    EXPECT_EQ(AnyGatheringAdapter::GetCurrent(), nullptr);
    // One more going away than came changes nothing.
    adapter.ReleaseAdapter();
    EXPECT_EQ(adapter.GetUseCount(), 0u);

    // Clients come and go on several threads under the lock.
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i)
        clients.emplace_back([&adapter] {
            for (int n = 0; n < 1000; ++n)
            {
                adapter.AcquireAdapter();
                adapter.ReleaseAdapter();
            }
        });
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(adapter.GetUseCount(), 0u);
}
}  // namespace
