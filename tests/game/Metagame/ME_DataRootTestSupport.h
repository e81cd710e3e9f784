#pragma once
// Damaged copies of the built demo data for runs of the game: a data root in a test's folder that
// links the built data's folders and has a table of contents of its own, packed by the build's own
// options ("<build>/data/final/chunks.toc.options") with chunks replaced by the test's bytes or
// left out, and the start-up WAD packed again from a changed copy of its staged files.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TW_TestSupport.h"

class meTestDataRoot
{
public:
    // The root is made below folder (which the test owns).
    explicit meTestDataRoot(const std::string& folder) : m_folder(folder), m_root(folder + "/data") {}

    const std::string& Path() const { return m_root; }

    // The chunk (its table name, such as "frontend/startscreen.qla.w32.chunk") packed from bytes.
    void ReplaceChunk(const std::string& chunk, const std::string& bytes) { m_chunks[chunk] = bytes; }
    // The chunk left out of the table, as if the data did not ship it.
    void RemoveChunk(const std::string& chunk) { m_chunks[chunk] = std::nullopt; }
    // The start-up WAD made again from a copy of its staged files after change has altered them.
    void ChangeStartupWad(std::function<void(const std::string& stage)> change) { m_startup = std::move(change); }

    // Links the data, packs the WAD and the table; "" or what failed.
    std::string Make()
    {
        namespace fs = std::filesystem;
        const std::string built = twBinaryDir() + "/data";
        std::error_code error;
        fs::create_directories(m_root + "/final", error);
        for (const fs::directory_entry& entry : fs::directory_iterator(built))
            if (entry.path().filename() != "final")
                fs::create_directory_symlink(entry.path(), m_root + "/" + entry.path().filename().string(), error);
        if (error)
            return "cannot link the built data: " + error.message();
        const std::string tools = twBinaryDir() + "/tools/";
        if (m_startup)
        {
            const std::string stage = m_folder + "/startup-stage";
            fs::copy(built + "/stage/startup", stage, fs::copy_options::recursive, error);
            if (error)
                return "cannot copy the start-up stage: " + error.message();
            m_startup(stage);
            if (std::system((tools + "twpack wad " + Quoted(stage) + " " + Quoted(m_folder + "/startup.wad.w32") +
                             " > " + Quoted(m_folder + "/twpack-wad.txt") + " 2>&1")
                                .c_str()) != 0)
                return "twpack wad: " + twReadFile(m_folder + "/twpack-wad.txt");
            m_chunks["wads/startup.wad.w32.chunk"] = twReadFile(m_folder + "/startup.wad.w32");
        }
        std::vector<std::string> options;
        std::istringstream lines(twReadFile(built + "/final/chunks.toc.options"));
        for (std::string line; std::getline(lines, line);)
            options.push_back(line);
        if (options.empty())
            return "the build wrote no " + built + "/final/chunks.toc.options";
        // The table's options are too long for one shell command (a single argument of at most
        // 128 KiB): the packer is started with them as its own arguments.
        std::vector<std::string> arguments{tools + "twpack", "toc"};
        for (size_t i = 0; i < options.size(); ++i)
        {
            const bool pair = i + 1 < options.size() && (options[i] == "--add" || options[i] == "--compress");
            const std::string name = pair ? options[i + 1].substr(0, options[i + 1].find('=')) : "";
            const auto changed = pair ? m_chunks.find(name) : m_chunks.end();
            if (changed == m_chunks.end())
            {
                arguments.push_back(options[i]);
                continue;
            }
            ++i;
            if (!changed->second.has_value())
                continue;
            if (options[i - 1] == "--compress")
            {
                arguments.insert(arguments.end(), {"--compress", name});
                continue;
            }
            const std::string file = m_folder + "/chunk-" + std::to_string(i);
            std::ofstream(file, std::ios::binary) << *changed->second;
            arguments.insert(arguments.end(), {"--add", name + "=" + file});
        }
        arguments.push_back(m_root + "/final/chunks");
        if (!Run(arguments, m_folder + "/twpack-toc.txt"))
            return "twpack toc: " + twReadFile(m_folder + "/twpack-toc.txt");
        return "";
    }

private:
    // Runs the program with its arguments, its output and errors to the log; whether it exited 0.
    static bool Run(const std::vector<std::string>& arguments, const std::string& log)
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t child = -1;
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    static std::string Quoted(const std::string& text)
    {
        std::string quoted = "'";
        for (const char c : text)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }

    std::string m_folder;
    std::string m_root;
    std::map<std::string, std::optional<std::string>> m_chunks;
    std::function<void(const std::string&)> m_startup;
};
