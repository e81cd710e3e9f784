#include "SY_EventTrigger.h"

#include <gtest/gtest.h>

#include <thread>

#include "TW_ReleaseStress.h"

// The waiter frees the trigger once its wait has returned and the trigger is unused: a set that
// went on touching the trigger without being counted would write into the freed trigger.
TEST(syEventTriggerRelease, TheWaiterMayFreeTheTriggerOnceItIsUnused)
{
    struct Case
    {
        const char* name;
        bool autoReset;
        uint32_t timeoutMs;
    };
    const Case cases[] = {
        {"manual reset, no time limit", false, syEventTrigger_Infinite},
        {"auto reset, no time limit", true, syEventTrigger_Infinite},
        {"auto reset, time limit", true, 5000},
    };
    constexpr uint32_t kBit = 4;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        twRunReleaseRounds(3000, 0.7, [&](int32_t round) {
            syEventTrigger* trigger = new syEventTrigger;
            syEventTrigger_Initialise(trigger);
            std::thread setter([trigger, round] {
                twReleaseDelay(round);
                syEventTrigger_Set(trigger, kBit);
            });
            const uint32_t got = syEventTrigger_Wait(trigger, kBit | 1, c.timeoutMs, c.autoReset);
            syEventTrigger_WaitUntilUnused(trigger);
            delete trigger;
            setter.join();
            EXPECT_EQ(got, kBit);
            return got == kBit;
        });
    }
}
