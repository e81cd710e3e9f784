/*
 * Takes crSingleton through creation, lookup, destruction and re-creation, and checks that a
 * second creation is fatal. The instance pointer belongs to the class and not to a test, so a test
 * has to destroy what it creates or the next one would start with a live instance.
 */
#include "Utility/CR_Singleton.h"

#include <gtest/gtest.h>

#include "TW_CrashDirectory.h"

namespace
{
// Counts destructor runs, which shows that an instance is really deleted and not merely forgotten.
int s_destroyed = 0;

class crTestManager : public crSingleton<crTestManager>
{
public:
    // CreateInstance passes its argument on to this constructor.
    explicit crTestManager(int value) : m_value(value) {}
    ~crTestManager() override { ++s_destroyed; }
    int m_value;
};

class crTestOther : public crSingleton<crTestOther>
{
};
}  // namespace

TEST(crSingleton, CreateDeleteAndCreateAgain)
{
    EXPECT_EQ(crTestManager::GetInstance(), nullptr);
    crTestManager* first = crTestManager::CreateInstance(5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(crTestManager::GetInstance(), first);
    EXPECT_EQ(first->m_value, 5);
    EXPECT_EQ(crTestOther::GetInstance(), nullptr);  // one pointer per class

    s_destroyed = 0;
    crTestManager::DestroyInstance();
    EXPECT_EQ(s_destroyed, 1);
    EXPECT_EQ(crTestManager::GetInstance(), nullptr);
    crTestManager::DestroyInstance();  // nothing to delete
    EXPECT_EQ(s_destroyed, 1);

    crTestManager* second = crTestManager::CreateInstance(6);
    EXPECT_EQ(crTestManager::GetInstance()->m_value, 6);
    // Deleted through the base.
    crSingleton<crTestManager>* base = second;
    (void)base;
    crTestManager::DestroyInstance();
    EXPECT_EQ(s_destroyed, 2);
}

TEST(crSingletonDeathTest, CreatingTwiceIsFatal)
{
    twCrashDirectory crashDirectory;
    // The block runs in a child process, so the instance made by its first call never exists in
    // this one.
    EXPECT_DEATH(
        {
            crTestOther::CreateInstance();
            crTestOther::CreateInstance();
        },
        "Singleton initialised twice.  Can't tell you which one <template>, need to check the callstack.\n");
}
