// The instance table and the kit core: slots and their errors, registrations, the life of the
// core, the threading settings and single-threaded mode, and the per-thread security contexts.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "KitTestSupport.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/InstanceTable.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/PseudoGlobalVariable.h"
#include "kit/Core/Threads/Scheduler.h"

namespace
{
using Ostrel::Core;
using Ostrel::InstanceTable;

// True when another thread can take the section within two seconds.
bool FreeForOtherThreads(Ostrel::CriticalSection& section)
{
    std::atomic<bool> taken{false};
    std::thread other([&] {
        Ostrel::ScopedCS hold(section);
        taken = true;
    });
    for (int i = 0; i < 2000 && !taken.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool result = taken.load();
    if (!result)
        section.Leave();  // let the thread end
    other.join();
    return result;
}

TEST(KitInstanceTable, SlotsAndTheirErrors)
{
    Ostrel::ClearError();
    EXPECT_EQ(InstanceTable::GetInstance(11, 0), InstanceTable::InvalidHandle());
    EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorIndexOutOfBound);
    Ostrel::ClearError();
    EXPECT_EQ(InstanceTable::GetInstance(3, 1), InstanceTable::InvalidHandle());  // no further contexts
    EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorIndexOutOfBound);
    EXPECT_EQ(InstanceTable::GetInstance(3, 0), nullptr);  // before any core
    EXPECT_EQ(Core::GetInstance(), nullptr);
    EXPECT_EQ(Ostrel::InstanceControl::GetCurrentContext(), 0u);
    Ostrel::ClearError();
    EXPECT_FALSE(Ostrel::InstanceControl::SetCurrentContext(1));
    EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorInvalidOperation);
}

TEST(KitInstanceTable, ASecondSingletonOnATakenSlotFailsAndLeavesTheFirst)
{
    Ostrel::PseudoSingleton first(5);
    ASSERT_TRUE(first.IsRegistered());
    int object = 0;
    first.SetObject(&object);
    {
        Ostrel::ClearError();
        Ostrel::PseudoSingleton second(5);
        EXPECT_FALSE(second.IsRegistered());
        EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorMultipleInstances);
        EXPECT_EQ(InstanceTable::GetInstance(5, 0), &first);
    }
    EXPECT_EQ(InstanceTable::GetInstance(5, 0), &first);  // also after the second is gone
    EXPECT_EQ(InstanceTable::FindContext(&object, 5), 0u);
    EXPECT_EQ(InstanceTable::FindContext(&first, 5), 0u);
    Ostrel::ClearError();
    EXPECT_EQ(InstanceTable::FindContext(&object, 6), Ostrel::InvalidContextIndex);
    EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorNotFound);
    Ostrel::ClearError();
    Ostrel::InstanceControl beyond(11, 0);
    EXPECT_FALSE(beyond.IsRegistered());
    EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorIndexOutOfBound);
}

TEST(KitInstanceTable, FurtherContexts)
{
    EXPECT_EQ(InstanceTable::GetContextCount(), 0);
    EXPECT_EQ(InstanceTable::CreateContext(), Ostrel::InvalidContextIndex);  // no array
    InstanceTable::Init(3);
    EXPECT_EQ(InstanceTable::GetContextCount(), 2);
    // A new context's settings variables start at their defaults.
    Ostrel::PseudoGlobalVariable<uint16_t> variable(10);
    Ostrel::PseudoGlobalVariableList::SetNumberOfInstances(3);
    variable.SetFor(1, 77);
    variable.Set(5);
    EXPECT_FALSE(InstanceTable::IsValidContext(1));
    {
        Ostrel::ClearError();
        Ostrel::InstanceControl unmade(4, 1);
        EXPECT_FALSE(unmade.IsRegistered());
        EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorNotInitialized);
    }
    EXPECT_EQ(InstanceTable::CreateContext(), 1u);
    EXPECT_EQ(variable.GetFor(1), 10u);
    EXPECT_EQ(variable.Get(), 5u);
    EXPECT_EQ(InstanceTable::CreateContext(), 2u);
    EXPECT_EQ(InstanceTable::CreateContext(), Ostrel::InvalidContextIndex);  // full
    EXPECT_TRUE(InstanceTable::IsValidContext(2));
    {
        Ostrel::InstanceControl inSecond(4, 2);
        ASSERT_TRUE(inSecond.IsRegistered());
        EXPECT_EQ(InstanceTable::GetInstance(4, 2), &inSecond);
        EXPECT_EQ(InstanceTable::GetInstance(4, 0), nullptr);
        EXPECT_EQ(InstanceTable::FindContext(&inSecond, 4), 2u);
    }
    EXPECT_EQ(InstanceTable::GetInstance(4, 2), nullptr);
    EXPECT_TRUE(InstanceTable::DeleteContext(1));
    EXPECT_FALSE(InstanceTable::IsValidContext(1));
    Ostrel::ClearError();
    EXPECT_FALSE(InstanceTable::DeleteContext(7));
    EXPECT_EQ(Ostrel::GetLastErrorCode(), Ostrel::ErrorIndexOutOfBound);
    EXPECT_EQ(InstanceTable::CreateContext(), 1u);
    InstanceTable::DeleteContext(1);
    InstanceTable::DeleteContext(2);
    InstanceTable::Destroy();
    EXPECT_EQ(InstanceTable::GetContextCount(), 0);
    Ostrel::PseudoGlobalVariableList::ResetToOneInstance();
}

TEST(KitCore, TheLastReleaseDestroysTheCoreAndTheNextAcquireBuildsAnother)
{
    {
        kitTest::KitCore first(false);
        Core* again = Core::AcquireInstance();
        EXPECT_EQ(again, first.core);
        EXPECT_EQ(Core::GetInstance(), first.core);
        EXPECT_EQ(InstanceTable::GetInstance(3, 0)->GetObject(), first.core);
        EXPECT_EQ(Core::GetLiveCoreCount(), 1u);
        Core::ReleaseInstance();
        EXPECT_EQ(Core::GetInstance(), first.core);  // one holder left
        EXPECT_EQ(&Core::GetCoreLock(), &first.core->GetScheduler()->GetCoreLock());
    }
    EXPECT_EQ(InstanceTable::GetInstance(3, 0), nullptr);
    EXPECT_EQ(Core::GetLiveCoreCount(), 0u);
    {
        kitTest::KitCore second(true);
        EXPECT_EQ(Core::GetLiveCoreCount(), 1u);
        EXPECT_EQ(second.core->GetScheduler()->GetNbWorkerThreads(), 1u);
    }
    EXPECT_EQ(Core::GetLiveCoreCount(), 0u);
    // Without a core, releasing does nothing and the core lock still exists.
    Core::ReleaseInstance();
    Ostrel::ScopedCS hold(Core::GetCoreLock());
}

TEST(KitCore, ThreadingSettingsTakeEffectAtCoreCreation)
{
    {
        // Threads force thread safety.
        kitTest::KitCore threaded(true, false);
        EXPECT_TRUE(Ostrel::GetThreadSafe());
        EXPECT_FALSE(Ostrel::IsSingleThreadedMode());
    }
    {
        kitTest::KitCore single(false, false);
        EXPECT_TRUE(Ostrel::IsSingleThreadedMode());
        EXPECT_EQ(single.core->GetScheduler()->GetNbWorkerThreads(), 0u);
        // Critical sections no longer lock: another thread enters one this thread holds.
        Ostrel::CriticalSection section;
        section.Enter();
        EXPECT_TRUE(FreeForOtherThreads(section));
        section.Leave();
    }
    {
        // The next core with thread safety turns the mode off; neither switch left the
        // InstanceLock held.
        Ostrel::SetSingleThreadedMode(true);
        kitTest::KitCore safe(false, true);
        EXPECT_FALSE(Ostrel::IsSingleThreadedMode());
        EXPECT_TRUE(FreeForOtherThreads(Ostrel::GetInstanceLock()));
    }
    EXPECT_TRUE(FreeForOtherThreads(Ostrel::GetInstanceLock()));
}

TEST(KitCore, SecurityContextsStackUpPerThread)
{
    EXPECT_EQ(Core::GetCallerPrincipalID(), 0u);  // no core
    Core::PushSecurityContext(1, 2);
    EXPECT_EQ(Core::GetCallerPrincipalID(), 0u);
    kitTest::KitCore kit(false);
    EXPECT_EQ(Core::GetCallerPrincipalID(), 0u);
    EXPECT_EQ(Core::GetCallerConnectionID(), 0u);
    Core::PushSecurityContext(5, 7);
    Core::PushSecurityContext(6, 8);
    EXPECT_EQ(Core::GetCallerPrincipalID(), 6u);
    EXPECT_EQ(Core::GetCallerConnectionID(), 8u);
    uint32_t otherThread = 1;
    std::thread([&] { otherThread = Core::GetCallerPrincipalID(); }).join();
    EXPECT_EQ(otherThread, 0u);
    Core::PopSecurityContext();
    EXPECT_EQ(Core::GetCallerPrincipalID(), 5u);
    Core::PopSecurityContext();
    Core::PopSecurityContext();  // an empty stack stays empty
    EXPECT_EQ(Core::GetCallerPrincipalID(), 0u);
    EXPECT_EQ(Core::GetCallerConnectionID(), 0u);
}
}  // namespace
