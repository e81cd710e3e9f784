/*
 * Checks how named systems are created, shared and deleted through handles. A test registers a
 * creator under a name and acquires an entry; the caller owns the returned handle, and deleting it
 * releases the system and the handles of its dependencies. Counted systems log their construction
 * and destruction, which shows both the order and the number of instances.
 */
#include "GameFlow/FW_SystemManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace
{
std::vector<std::string> g_log;

// Each N makes a separate type with its own single instance, so one template supplies independent
// systems that log "+1", "-1", "+2" and so on.
template <int N>
class CountedSystem : public fwSystem<CountedSystem<N>>
{
public:
    CountedSystem() { g_log.push_back("+" + std::to_string(N)); }
    ~CountedSystem() override { g_log.push_back("-" + std::to_string(N)); }
};

// Stands for a creator that fails, which Acquire has to pass on as null.
fwSystemObject* CreateNothing(const fwSystemEntry&)
{
    return nullptr;
}

// Keeps the entry's "mode" parameter for the test to see.
std::string g_mode;
fwSystemObject* CreateReadingParameters(const fwSystemEntry& entry)
{
    g_mode = entry.GetParameter("mode").c_str();
    return new fwSystemHandle<CountedSystem<9>>();
}

class SystemManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        m_manager = fwSystemManager::CreateInstance();
    }
    void TearDown() override { fwSystemManager::DestroyInstance(); }

    fwSystemManager* m_manager = nullptr;
};
}  // namespace

TEST_F(SystemManagerTest, TheFirstHandleCreatesTheSystemAndTheLastDeletesIt)
{
    m_manager->RegisterSystem(fwSystemHandle_Create<CountedSystem<1>>, "One");
    fwSystemObject* first = m_manager->Acquire(fwSystemEntry("One"));
    fwSystemObject* second = m_manager->Acquire(fwSystemEntry("One"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_THAT(g_log, ElementsAre("+1"));
    // Two handles share one system, so this is 2 while the log shows a single construction.
    EXPECT_EQ(CountedSystem<1>::GetInstance()->GetHandleCount(), 2);
    delete first;
    EXPECT_NE(CountedSystem<1>::GetInstance(), nullptr);
    delete second;
    EXPECT_EQ(CountedSystem<1>::GetInstance(), nullptr);
    EXPECT_THAT(g_log, ElementsAre("+1", "-1"));

    // A system created directly is only counted by a later handle, and deleted by the last one.
    CountedSystem<1>::CreateInstance();
    fwSystemObject* handle = m_manager->Acquire(fwSystemEntry("One"));
    // The direct creation did not count as a handle, so the count is 1 and not 2.
    EXPECT_EQ(CountedSystem<1>::GetInstance()->GetHandleCount(), 1);
    delete handle;
    EXPECT_EQ(CountedSystem<1>::GetInstance(), nullptr);
}

TEST_F(SystemManagerTest, UnknownNamesGiveNoHandleAndAFirstRegistrationStays)
{
    EXPECT_EQ(m_manager->Acquire(fwSystemEntry("Nothing")), nullptr);
    m_manager->RegisterSystem(CreateNothing, "Two");
    m_manager->RegisterSystem(fwSystemHandle_Create<CountedSystem<2>>, "Two");
    // Had the second registration replaced the first, this would return a handle and log "+2".
    EXPECT_EQ(m_manager->Acquire(fwSystemEntry("Two")), nullptr);
    EXPECT_TRUE(g_log.empty());
    // Names compare exactly.
    m_manager->RegisterSystem(fwSystemHandle_Create<CountedSystem<3>>, "Three");
    EXPECT_EQ(m_manager->Acquire(fwSystemEntry("three")), nullptr);
}

TEST_F(SystemManagerTest, DependenciesAreAcquiredFirstAndReleasedWithTheirHolder)
{
    m_manager->RegisterSystem(fwSystemHandle_Create<CountedSystem<1>>, "One");
    m_manager->RegisterSystem(fwSystemHandle_Create<CountedSystem<2>>, "Two");
    m_manager->RegisterSystem(fwSystemHandle_Create<CountedSystem<3>>, "Three");
    m_manager->RegisterDependencies("Three", {"One"});
    // Adds to the earlier list instead of replacing it, and the unknown name is skipped: "Three"
    // brings in One and Two.
    m_manager->RegisterDependencies("Three", {"Two", "Unknown"});
    // A name without a creator but with dependencies gives a plain holder.
    m_manager->RegisterDependencies("Group", {"Three"});

    fwSystemObject* group = m_manager->Acquire(fwSystemEntry("Group"));
    ASSERT_NE(group, nullptr);
    // Counts the handles held by this object, here the one for "Three"; One and Two are held a
    // level below.
    EXPECT_EQ(group->GetHandleCount(), 1u);
    EXPECT_THAT(g_log, ElementsAre("+1", "+2", "+3"));
    // Deleting the group deletes its handle for "Three", which lets go of its own system before
    // its dependencies, hence "-3" first.
    delete group;
    // The holder deletes its handles in the order they were added; each does the same.
    EXPECT_THAT(g_log, ElementsAre("+1", "+2", "+3", "-3", "-1", "-2"));

    // A creator that gives nothing: the dependencies' handles are released again.
    g_log.clear();
    m_manager->RegisterSystem(CreateNothing, "Broken");
    m_manager->RegisterDependencies("Broken", {"One"});
    EXPECT_EQ(m_manager->Acquire(fwSystemEntry("Broken")), nullptr);
    EXPECT_THAT(g_log, ElementsAre("+1", "-1"));
}

TEST_F(SystemManagerTest, EntriesKeepTheFirstValueOfAParameter)
{
    fwSystemEntry entry("Reader");
    entry.AddParameter("mode", "fast");
    entry.AddParameter("mode", "slow");
    entry.AddParameter("level", "");
    EXPECT_EQ(entry.GetParameterCount(), 2u);
    EXPECT_STREQ(entry.GetParameter("mode").c_str(), "fast");
    EXPECT_TRUE(entry.HasParameter("level"));
    EXPECT_FALSE(entry.HasParameter("Mode"));
    // An absent parameter reads as an empty string, just like "level", so only HasParameter tells
    // the two apart.
    EXPECT_STREQ(entry.GetParameter("absent").c_str(), "");

    m_manager->RegisterSystem(CreateReadingParameters, "Reader");
    fwSystemObject* handle = m_manager->Acquire(entry);
    // The creator receives the entry itself, so it can read the parameters while the system is
    // being set up.
    EXPECT_EQ(g_mode, "fast");
    delete handle;
    EXPECT_THAT(g_log, ElementsAre("+9", "-9"));
}

TEST_F(SystemManagerTest, ASecondManagerIsFatal)
{
    // SetUp has already created a manager, so this single call is the second one.
    EXPECT_DEATH(fwSystemManager::CreateInstance(),
                 "Singleton initialised twice.  Can't tell you which one <template>, need to check the callstack.");
}
