// Password keys: the iteration counts by principal id, the two halves (initial hash, then the
// principal's part) against the one run from the password and against plain iterated Nettle MD5,
// the scheduler job spread over short dispatches, a call context gone before the job ends, a
// context already in progress, and the process-wide scheme with its built-in fallback.

#include <gtest/gtest.h>
#include <nettle/md5.h>

#include <atomic>
#include <string>

#include "PluginTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Core/Linux/PlatformLinux.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Plugins/Checksum/MD5/MD5Checksum.h"
#include "kit/Plugins/Checksum/MD5/MD5KeyDerivation.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Plugins/Key.h"

namespace
{
using Ostrel::CallContext;
using Ostrel::KerberosEncryption;
using Ostrel::Key;
using Ostrel::MD5KeyDerivation;
using pluginTest::Bytes;

// MD5 applied `count` times to the text, straight through Nettle.
Key IteratedMD5(const std::string& text, uint32_t count)
{
    Bytes data(text.begin(), text.end());
    for (uint32_t i = 0; i < count; ++i)
    {
        md5_ctx context;
        md5_init(&context);
        md5_update(&context, data.size(), data.data());
        data.assign(MD5_DIGEST_SIZE, 0);
        md5_digest(&context, MD5_DIGEST_SIZE, data.data());
    }
    return Key(data.data(), uint32_t(data.size()));
}

TEST(KitMD5KeyDerivation, IterationCountsByPrincipal)
{
    struct Case
    {
        uint32_t base, modulus, principal, iterations;
    };
    const Case cases[] = {
        {65000, 1024, 1000, 66000}, {65000, 1024, 0, 65000},  {65000, 1024, 1024, 65000},
        {65000, 1024, 2047, 66023}, {65000, 1, 0, 65000},     {65000, 1, 12345, 65000},
        {65000, 1, 0xffffffff, 65000}, {65000, 0, 1025, 65001}, {10, 7, 20, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.base << " " << c.modulus << " " << c.principal);
        const MD5KeyDerivation scheme(c.base, c.modulus);
        EXPECT_EQ(scheme.GetKeyIterations(c.principal), c.iterations);
    }
    MD5KeyDerivation defaults;
    EXPECT_EQ(defaults.GetBaseIterations(), 65000u);
    EXPECT_EQ(defaults.GetModulus(), 1024u);
    defaults.SetModulus(0);
    EXPECT_EQ(defaults.GetModulus(), 1024u);
    defaults.SetModulus(1);
    EXPECT_EQ(defaults.GetKeyIterations(777), 65000u);
}

TEST(KitMD5KeyDerivation, TheTwoHalvesEqualTheOneRunAndPlainIteratedMD5)
{
    // A small base keeps the table quick; the full default counts are checked once below.
    MD5KeyDerivation scheme(40, 16);
    const std::pair<std::string, uint32_t> cases[] = {
        {"password", 0}, {"password", 1}, {"password", 15}, {"password", 16}, {"", 5},
        {"a rather longer pass phrase with spaces", 1000}, {"\xc3\xa9t\xc3\xa9", 0xffffffff},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "'" << c.first << "' " << c.second);
        Key initial, fromInitial, direct;
        scheme.DeriveInitialHash(initial, c.first.c_str());
        EXPECT_EQ(initial, IteratedMD5(c.first, 40));
        scheme.DeriveKeyFromInitialHash(fromInitial, c.second, initial);
        scheme.DeriveKey(direct, c.second, c.first.c_str());
        EXPECT_EQ(fromInitial, direct);
        EXPECT_EQ(direct, IteratedMD5(c.first, 40 + c.second % 16));
        EXPECT_EQ(direct.GetLength(), 16u);
    }
    // A principal whose id is a multiple of the modulus keeps the initial hash.
    Key initial, same;
    scheme.DeriveInitialHash(initial, "password");
    scheme.DeriveKeyFromInitialHash(same, 32, initial);
    EXPECT_EQ(same, initial);
    // The key may be derived over its own initial hash.
    Key inPlace = initial;
    scheme.DeriveKeyFromInitialHash(inPlace, 3, inPlace);
    EXPECT_EQ(inPlace, IteratedMD5("password", 43));

    // The defaults: principal 1024 takes the initial hash as it is, 1000 takes 66,000 in all.
    MD5KeyDerivation defaults;
    Key defaultInitial, key1024, key1000;
    defaults.DeriveInitialHash(defaultInitial, "password");
    defaults.DeriveKeyFromInitialHash(key1024, 1024, defaultInitial);
    EXPECT_EQ(key1024, defaultInitial);
    defaults.DeriveKey(key1000, 1000, "password");
    EXPECT_EQ(key1000, IteratedMD5("password", 66000));
    Key empty;
    defaults.DeriveKey(empty, 0, "");
    EXPECT_EQ(empty.GetLength(), 16u);
}

// A kit clock that moves 1 ms every 50 readings: a dispatch with a 1 ms deadline lets a job
// run some dozens of steps.
class SlowClock : public Ostrel::TimeProvider
{
public:
    void GetTime(Ostrel::Time& out) override { out = Ostrel::Time(100000 + readings.fetch_add(1) / 50); }
    std::atomic<uint64_t> readings{0};
};

class KitDerivationJob : public ::testing::Test
{
protected:
    // Dispatches with a 1 ms deadline until the context finishes or the bound is reached;
    // the number of dispatches.
    static uint32_t DispatchUntilFinished(Ostrel::Scheduler* scheduler, CallContext* context, uint32_t bound)
    {
        uint32_t dispatches = 0;
        while (!context->IsFinished() && dispatches < bound)
        {
            scheduler->Dispatch(1, 0);
            ++dispatches;
        }
        return dispatches;
    }
    SlowClock clock;
    kitTest::ClockSourceScope source{&clock};
};

TEST_F(KitDerivationJob, ShortDispatchesDeliverTheSynchronousKey)
{
    kitTest::KitCore kit(false);
    Ostrel::Scheduler* scheduler = kit.core->GetScheduler();
    // The core's own periodic jobs (the expiry check of outstanding calls) stay queued.
    const uint32_t standing = scheduler->GetTotalQueueSize();
    MD5KeyDerivation scheme(2000, 1024);
    Key expected;
    scheme.DeriveKey(expected, 1000, "password");

    CallContext* context = new CallContext();
    Key out;
    ASSERT_TRUE(scheme.DeriveKeyAsync(context, 1000, "password", &out));
    EXPECT_EQ(context->GetState(), uint32_t(CallContext::CallInProgress));
    const uint32_t dispatches = DispatchUntilFinished(scheduler, context, 100000);
    EXPECT_GT(dispatches, 5u) << "the job gives the dispatcher back at each deadline";
    EXPECT_LT(dispatches, 3000u) << "and does more than one step a dispatch";
    ASSERT_EQ(context->GetState(), uint32_t(CallContext::CallSuccess));
    EXPECT_EQ(context->GetResult().GetReturnCode(), 0x10001u);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(scheduler->GetTotalQueueSize(), standing);

    // The other two asynchronous forms, with no deadline: one dispatch each.
    Key initial, fromInitial;
    ASSERT_TRUE(scheme.DeriveInitialHashAsync(context, "password", &initial));
    scheduler->Dispatch(Ostrel::Scheduler::NoTimeout, 0);
    ASSERT_EQ(context->GetState(), uint32_t(CallContext::CallSuccess));
    ASSERT_TRUE(scheme.DeriveKeyFromInitialHashAsync(context, 1000, initial, &fromInitial));
    scheduler->Dispatch(Ostrel::Scheduler::NoTimeout, 0);
    ASSERT_EQ(context->GetState(), uint32_t(CallContext::CallSuccess));
    EXPECT_EQ(initial, IteratedMD5("password", 2000));
    EXPECT_EQ(fromInitial, expected);
    context->Release();
}

TEST_F(KitDerivationJob, AContextGoneFirstLeavesOutUntouched)
{
    kitTest::KitCore kit(false);
    Ostrel::Scheduler* scheduler = kit.core->GetScheduler();
    const uint32_t standing = scheduler->GetTotalQueueSize();
    MD5KeyDerivation scheme(3000, 1024);
    const uint8_t sentinel[] = {0x5a, 0x5a};
    Key out(sentinel, 2);
    CallContext* context = new CallContext();
    ASSERT_TRUE(scheme.DeriveKeyAsync(context, 7, "password", &out));
    scheduler->Dispatch(1, 0);
    ASSERT_GT(scheduler->GetTotalQueueSize(), standing) << "the job is not done after one dispatch";
    context->Release();
    for (uint32_t i = 0; i < 100000 && scheduler->GetTotalQueueSize() > standing; ++i)
        scheduler->Dispatch(1, 0);
    EXPECT_EQ(scheduler->GetTotalQueueSize(), standing);
    EXPECT_EQ(out, Key(sentinel, 2));
}

TEST_F(KitDerivationJob, AContextInProgressOrNoCoreQueuesNothing)
{
    MD5KeyDerivation scheme(10, 4);
    Key out;
    {
        kitTest::KitCore kit(false);
        const uint32_t standing = kit.core->GetScheduler()->GetTotalQueueSize();
        CallContext* context = new CallContext();
        ASSERT_TRUE(context->Start());
        EXPECT_FALSE(scheme.DeriveKeyAsync(context, 1, "password", &out));
        EXPECT_FALSE(KerberosEncryption::DeriveInitialHashAsync(context, "password", &out));
        EXPECT_EQ(kit.core->GetScheduler()->GetTotalQueueSize(), standing);
        EXPECT_EQ(context->GetState(), uint32_t(CallContext::CallInProgress));
        EXPECT_FALSE(scheme.DeriveKeyAsync(nullptr, 1, "password", &out));
        context->Release();
    }
    // Without a kit core no scheduler runs the job: the context is not started.
    CallContext* context = new CallContext();
    EXPECT_FALSE(scheme.DeriveKeyAsync(context, 1, "password", &out));
    EXPECT_EQ(context->GetState(), uint32_t(CallContext::Available));
    context->Release();
    EXPECT_EQ(out.GetLength(), 0u);
}

TEST_F(KitDerivationJob, TheWorkerThreadDerivesWhileTheCallerWaits)
{
    kitTest::KitCore kit(true);
    Key expected;
    KerberosEncryption::DeriveKey(expected, 1000, "password");
    CallContext* context = new CallContext();
    Key out;
    ASSERT_TRUE(KerberosEncryption::DeriveKeyAsync(context, 1000, "password", &out));
    // The clock of this fixture moves with every reading, the worker's too.
    for (int i = 0; i < 200000 && !context->IsFinished(); ++i)
        Ostrel::Posix::SleepMilliseconds(1);
    ASSERT_EQ(context->GetState(), uint32_t(CallContext::CallSuccess));
    EXPECT_EQ(out, expected);
    context->Release();
}

TEST(KitKerberosEncryption, TheProcessWideSchemeAndItsBuiltInFallback)
{
    Key builtIn, initial;
    KerberosEncryption::DeriveKey(builtIn, 5, "secret");
    EXPECT_EQ(builtIn, IteratedMD5("secret", 65005));
    KerberosEncryption::DeriveInitialHash(initial, "secret");
    Key fromInitial;
    KerberosEncryption::DeriveKeyFromInitialHash(fromInitial, 5, initial);
    EXPECT_EQ(fromInitial, builtIn);

    MD5KeyDerivation custom(3, 2);
    KerberosEncryption::SetKeyDerivation(&custom);
    EXPECT_EQ(KerberosEncryption::GetKeyDerivation(), &custom);
    Key key;
    KerberosEncryption::DeriveKey(key, 5, "secret");
    EXPECT_EQ(key, IteratedMD5("secret", 4));

    KerberosEncryption::SetKeyDerivation(nullptr);
    KerberosEncryption::DeriveKey(key, 5, "secret");
    EXPECT_EQ(key, builtIn);
    EXPECT_NE(KerberosEncryption::GetKeyDerivation(), nullptr);
}
}  // namespace
