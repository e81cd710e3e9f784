// The game's data and configuration folders by the XDG base-directory rules.
#include "FileIO/FI_UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// Sets (or, given null, removes) a variable for the scope.
class fiScopedVariable
{
public:
    // The old value is copied into m_old before setenv or unsetenv runs, since either may
    // invalidate the pointer from getenv.
    fiScopedVariable(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        m_old = m_had ? old : "";
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~fiScopedVariable()
    {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::string m_old;
    // Tells a variable that was unset from one that was set to an empty value, so that the
    // destructor removes the first and restores the second.
    bool m_had = false;
};

TEST(fiUserFolder, AnAbsoluteXdgPathElseTheHomeFolderElseNothing)
{
    const struct
    {
        const char* name;
        // One value serves both XDG variables, so each row tests the data and the configuration
        // folder under the same condition.
        const char* xdg;
        const char* home;
        const char* data;
        const char* config;
    } cases[] = {
        {"absolute XDG paths", "/x/base", "/home/p", "/x/base/Tarnwing2", "/x/base/Tarnwing2"},
        {"unset: under HOME", nullptr, "/home/p", "/home/p/.local/share/Tarnwing2", "/home/p/.config/Tarnwing2"},
        {"relative XDG paths are ignored", "rel/base", "/home/p", "/home/p/.local/share/Tarnwing2",
         "/home/p/.config/Tarnwing2"},
        {"a relative HOME is no folder", nullptr, "home/p", "", ""},
        {"neither", nullptr, nullptr, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The guards live for one pass of the loop and put the old values back before the next
        // row, so a null in one row really means unset and not a leftover.
        fiScopedVariable home("HOME", c.home);
        fiScopedVariable data("XDG_DATA_HOME", c.xdg);
        fiScopedVariable config("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(fiUserFolder_GetData(), c.data);
        EXPECT_EQ(fiUserFolder_GetConfig(), c.config);
    }
}
} // namespace
