// Shared libraries: registrations sorted by name, one load for many users and the unload with the
// last, user and plain callbacks, names longer than 32 characters refused, unregistering a library
// in use; and movies resolving their imports through them.
#include <gtest/gtest.h>

#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Debug.h"
#include "UI/Core/QLN_SharedLibrary.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_Shape.h"
#include "Utility/EN_Environment.h"

#include <string>
#include <vector>

namespace uiSharedLibraryTest
{
std::vector<std::string> s_events;
std::vector<std::string> s_log;

void RecordLog(int32_t level, const char* message, const char*, int32_t)
{
    s_log.push_back(std::to_string(level) + "|" + message);
}
bool NeverFatal(int32_t) { return false; }
void RecordOutput(const char* text) { s_log.push_back(std::string("ui|") + text); }

int LogCount(const std::string& text)
{
    int count = 0;
    for (const std::string& line : s_log)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// A library movie exporting "button" (character 5) and importing "deep" from "other".
struct Library
{
    Library()
    {
        auto* shape = new qlnShape;
        shape->m_bounds[2] = 5.0f;
        movie.m_resources[5] = shape;
        movie.m_exports[crString("button")] = 5;
    }
    qlnAnimation movie;
};

Library* s_library = nullptr;

qlnAnimation* LoadWithUser(void* user, const char* name)
{
    s_events.push_back(std::string("load user ") + static_cast<const char*>(user) + " " + name);
    return s_library != nullptr ? &s_library->movie : nullptr;
}
qlnAnimation* LoadPlain(const char* name)
{
    s_events.push_back(std::string("load plain ") + name);
    return s_library != nullptr ? &s_library->movie : nullptr;
}
void UnloadWithUser(void* user, qlnAnimation* library)
{
    s_events.push_back(std::string("unload user ") + static_cast<const char*>(user) +
                       (library == &s_library->movie ? " library" : " other"));
}
void UnloadPlain(qlnAnimation* library)
{
    s_events.push_back(std::string("unload plain") + (library == &s_library->movie ? " library" : " other"));
}

char s_user[] = "host";

class UISharedLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_events.clear();
        s_log.clear();
        s_library = &library;
        crLog_SetForwardHook(&RecordLog);
        m_previousFatal = crLog_SetFatalTest(crLog_GetInstance(), &NeverFatal);
        m_previousOutput = qlnSetDebugOutput(&RecordOutput);
        qlnSharedLibraryManager::CreateInstance();
    }
    void TearDown() override
    {
        qlnSharedLibraryManager::DestroyInstance();
        qlnSetDebugOutput(m_previousOutput);
        crLog_SetFatalTest(crLog_GetInstance(), m_previousFatal);
        crLog_SetForwardHook(nullptr);
        s_library = nullptr;
    }
    qlnSharedLibraryManager& Manager() { return *qlnSharedLibraryManager::GetInstance(); }
    void RegisterWithUser(const char* name)
    {
        ASSERT_TRUE(Manager().Register(name, s_user, &LoadWithUser, &LoadPlain, s_user, &UnloadWithUser, &UnloadPlain));
    }
    // A movie importing character 9 as "button" of the library.
    static void Importer(qlnAnimation& movie, const char* library, const char* symbol = "button")
    {
        movie.m_imports[9] = qlnAnimation::Import{crString(library), crString(symbol)};
    }

    Library library;

private:
    crLogFatalTest m_previousFatal = nullptr;
    qlnDebugOutputFunction m_previousOutput = nullptr;
};

TEST_F(UISharedLibrary, TwoImportersShareOneLoad)
{
    RegisterWithUser("frontend/mp_shared_library.qla");
    {
        qlnAnimation first;
        Importer(first, "frontend/mp_shared_library.qla");
        {
            qlnAnimation second;
            Importer(second, "frontend/mp_shared_library.qla");
            EXPECT_EQ(first.GetResource(9), library.movie.GetResource(5));
            // The movie keeps the library: asking again takes no second use.
            EXPECT_EQ(first.GetResource(9), library.movie.GetResource(5));
            EXPECT_EQ(second.GetResource(9), library.movie.GetResource(5));
            EXPECT_EQ(Manager().GetUseCount("frontend/mp_shared_library.qla"), 2u);
            EXPECT_EQ(s_events, (std::vector<std::string>{"load user host frontend/mp_shared_library.qla"}));
        }
        // The first destroyed keeps the library loaded.
        EXPECT_EQ(Manager().GetUseCount("frontend/mp_shared_library.qla"), 1u);
        EXPECT_EQ(s_events.size(), 1u);
    }
    EXPECT_EQ(Manager().GetLoadedCount(), 0u);
    EXPECT_EQ(s_events.back(), "unload user host library");
}

TEST_F(UISharedLibrary, PlainCallbacksAloneLoadAndUnload)
{
    ASSERT_TRUE(Manager().Register("lib", nullptr, &LoadWithUser, &LoadPlain, nullptr, &UnloadWithUser, &UnloadPlain));
    EXPECT_EQ(Manager().Acquire("lib"), &library.movie);
    Manager().Release("lib");
    EXPECT_EQ(s_events, (std::vector<std::string>{"load plain lib", "unload plain library"}));
    // With neither callback nothing loads and nothing is recorded.
    ASSERT_TRUE(Manager().Register("bare", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(Manager().Acquire("bare"), nullptr);
    EXPECT_EQ(Manager().GetLoadedCount(), 0u);
}

TEST_F(UISharedLibrary, RegistrationsStaySortedAndFailuresRecordNothing)
{
    for (const char* name : {"m", "z", "a", "k"})
        RegisterWithUser(name);
    EXPECT_EQ(Manager().GetRegistrationCount(), 4u);
    // Unknown names and failed loads give null and leave nothing loaded; the next try loads again.
    EXPECT_EQ(Manager().Acquire("unknown"), nullptr);
    s_library = nullptr;
    EXPECT_EQ(Manager().Acquire("k"), nullptr);
    EXPECT_EQ(Manager().GetLoadedCount(), 0u);
    s_library = &library;
    EXPECT_EQ(Manager().Acquire("k"), &library.movie);
    EXPECT_EQ(Manager().Acquire("a"), &library.movie);
    EXPECT_EQ(Manager().GetUseCount("k"), 1u);
    EXPECT_EQ(Manager().GetUseCount("a"), 1u);
    // Releasing what is not loaded does nothing.
    Manager().Release("m");
    Manager().Release("unknown");
    EXPECT_EQ(Manager().GetLoadedCount(), 2u);
    Manager().Release("k");
    Manager().Release("a");
}

TEST_F(UISharedLibrary, NamesLongerThan32CharactersAreRefused)
{
    const std::string exact(32, 'x');
    const std::string longer = exact + "y";
    RegisterWithUser(exact.c_str());
    EXPECT_FALSE(Manager().Register(longer.c_str(), s_user, &LoadWithUser, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(LogCount("must be 1 to 32 characters long"), 1);
    EXPECT_FALSE(Manager().Register("", s_user, &LoadWithUser, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(Manager().GetRegistrationCount(), 1u);
    // A long name never reaches the entry of its first 32 characters; it is reported.
    EXPECT_EQ(Manager().Acquire(longer.c_str()), nullptr);
    EXPECT_EQ(LogCount("must be 1 to 32 characters long"), 3);
    EXPECT_EQ(Manager().GetLoadedCount(), 0u);
    EXPECT_EQ(Manager().Acquire(exact.c_str()), &library.movie);
    Manager().Release(exact.c_str());
}

TEST_F(UISharedLibrary, UnregisteringALibraryInUseIsFatalOutsideShutdown)
{
    RegisterWithUser("lib");
    ASSERT_EQ(Manager().Acquire("lib"), &library.movie);
    Manager().Unregister("lib");
    EXPECT_EQ(LogCount("Tried to unregister library lib, but there are still references to it!"), 1);
    EXPECT_EQ(Manager().GetRegistrationCount(), 0u);
    // The registration is gone: the last release unloads nothing and harms nothing.
    Manager().Release("lib");
    EXPECT_EQ(Manager().GetLoadedCount(), 0u);
    EXPECT_EQ(s_events.size(), 1u);

    // During shutdown the same is quiet (an environment of its own that is shutting down, the
    // program's put back after).
    const enEnvironment* program = enEnvironment::GetInstance();
    const int32_t argc = program != nullptr ? program->GetArgumentCount() : 0;
    char** argv = program != nullptr ? program->GetArguments() : nullptr;
    const bool forced = program != nullptr && program->IsLoggingForced();
    enEnvironment::DestroyInstance();
    char name[] = "tarnwing";
    char* own[] = {name, nullptr};
    enEnvironment::CreateInstance(1, own);
    enEnvironment::GetInstance()->SetShuttingDown();
    RegisterWithUser("lib");
    ASSERT_EQ(Manager().Acquire("lib"), &library.movie);
    s_log.clear();
    Manager().Unregister("lib");
    EXPECT_EQ(LogCount("Tried to unregister"), 0);
    Manager().Release("lib");
    enEnvironment::DestroyInstance();
    if (program != nullptr)
        enEnvironment::CreateInstance(argc, argv)->SetLoggingForced(forced);
}

TEST_F(UISharedLibrary, ImportsResolveThroughLibrariesOrToNull)
{
    qlnAnimation movie;
    Importer(movie, "absent");
    movie.m_imports[10] = qlnAnimation::Import{crString("lib"), crString("nothing")};
    movie.m_resources[11] = new qlnShape;
    // Not registered: null each time, nothing cached.
    EXPECT_EQ(movie.GetResource(9), nullptr);
    EXPECT_EQ(movie.GetResource(9), nullptr);
    EXPECT_TRUE(movie.GetLibraries().empty());
    // The movie's own characters are unaffected.
    EXPECT_EQ(movie.GetResource(11), movie.m_resources[11]);
    // An export the library lacks: null, the library is kept.
    RegisterWithUser("lib");
    EXPECT_EQ(movie.GetResource(10), nullptr);
    EXPECT_EQ(movie.GetLibraries().size(), 1u);
    EXPECT_EQ(Manager().GetUseCount("lib"), 1u);
}

TEST_F(UISharedLibrary, LibrariesImportInTheirTurnAndCyclesEnd)
{
    // The movie imports from "outer", which imports the button from "lib".
    qlnAnimation outer;
    outer.m_imports[3] = qlnAnimation::Import{crString("lib"), crString("button")};
    outer.m_exports[crString("relayed")] = 3;
    static qlnAnimation* s_outer = nullptr;
    s_outer = &outer;
    RegisterWithUser("lib");
    ASSERT_TRUE(Manager().Register("outer", nullptr, nullptr, [](const char*) { return s_outer; }, nullptr, nullptr,
                                   nullptr));
    qlnAnimation movie;
    Importer(movie, "outer", "relayed");
    EXPECT_EQ(movie.GetResource(9), library.movie.GetResource(5));
    // A library that imports from itself ends with null instead of recursing without end.
    outer.m_imports[4] = qlnAnimation::Import{crString("outer"), crString("loop")};
    outer.m_exports[crString("loop")] = 4;
    movie.m_imports[12] = qlnAnimation::Import{crString("outer"), crString("loop")};
    EXPECT_EQ(movie.GetResource(12), nullptr);
    EXPECT_EQ(LogCount("goes through more than 16 libraries"), 1);
    movie.Clear();
    outer.Clear();
    EXPECT_EQ(Manager().GetLoadedCount(), 0u);
}

TEST(UISharedLibraryNone, ImportsWithoutAManagerResolveToNull)
{
    ASSERT_EQ(qlnSharedLibraryManager::GetInstance(), nullptr);
    qlnAnimation movie;
    movie.m_imports[9] = qlnAnimation::Import{crString("lib"), crString("button")};
    EXPECT_EQ(movie.GetResource(9), nullptr);
}
}  // namespace uiSharedLibraryTest
