// A password operation of the account client up to its call: JobManageAccount queued on the kit
// scheduler, the key derived there (65,000 MD5 rounds of the built-in scheme, in dispatch slices),
// then the call that cannot start on an unbound client fails the caller. Against it: the same
// rounds on bare Nettle (MD5 of the password, then of each digest), so the ratio is the job's
// overhead over the derivation itself.

#include <benchmark/benchmark.h>
#include <nettle/md5.h>

#include <cstring>

#include "bench_ratios.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Services/AccountManagementClient.h"

namespace
{
constexpr int kRounds = 65000;
const char* const kPassword = "Spitfire-Mk1a";

void BM_KitAccountDerivation(benchmark::State& state)
{
    Ostrel::SetUseThreads(false);
    Ostrel::Core* core = Ostrel::Core::AcquireInstance();
    {
        Ostrel::AccountManagementClient client;
        for (auto _ : state)
        {
            Ostrel::ProtocolCallContext caller;
            bool done = false;
            if (!client.ChangePassword(&caller, &done, kPassword))
            {
                state.SkipWithError("the job did not start");
                break;
            }
            while (!caller.IsFinished())
                core->GetScheduler()->Dispatch(Ostrel::Scheduler::NoTimeout, 0);
            benchmark::DoNotOptimize(caller.GetResult().GetReturnCode());
        }
    }
    Ostrel::Core::ReleaseInstance();
}

void BM_NettleAccountDerivation(benchmark::State& state)
{
    for (auto _ : state)
    {
        md5_ctx md5;
        uint8_t digest[MD5_DIGEST_SIZE];
        md5_init(&md5);
        md5_update(&md5, strlen(kPassword), reinterpret_cast<const uint8_t*>(kPassword));
        md5_digest(&md5, MD5_DIGEST_SIZE, digest);
        for (int i = 1; i < kRounds; ++i)
        {
            md5_update(&md5, MD5_DIGEST_SIZE, digest);
            md5_digest(&md5, MD5_DIGEST_SIZE, digest);
        }
        benchmark::DoNotOptimize(digest[0]);
    }
}
}  // namespace

BENCHMARK(BM_KitAccountDerivation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NettleAccountDerivation)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchRatios_Run(argc, argv, "KitAccount", "NettleAccount") ? 0 : 1;
}
