// A test of a built tool in a folder of its own (tests run side by side in one work folder).
#pragma once

#include "TW_TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

class twToolFolderTest : public ::testing::Test
{
protected:
    // The folder is the working folder's <prefix><test name>, made empty before the test and
    // removed after it.
    explicit twToolFolderTest(std::string prefix) : m_prefix(std::move(prefix)) {}

    void SetUp() override
    {
        m_folder = std::filesystem::current_path() /
                   (m_prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::filesystem::path In(const std::string& name) const { return m_folder / name; }

    // Runs tools/<tool> with the arguments; its exit code, stdout in out.txt and stderr in err.txt.
    int RunTool(const std::string& tool, const std::string& arguments) const
    {
        const std::string command = twBinaryDir() + "/tools/" + tool + " " + arguments + " > " +
                                    In("out.txt").string() + " 2> " + In("err.txt").string();
        const int result = std::system(command.c_str());
        return result != -1 && WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    }

private:
    std::string m_prefix;
    std::filesystem::path m_folder;
};
