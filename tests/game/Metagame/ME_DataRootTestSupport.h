#pragma once
// Damaged copies of the built demo data for runs of the game: a data root in a test's folder that
// links the built data's folders and has a table of contents of its own, packed by the build's own
// options ("<build>/data/final/chunks.toc.options") with chunks replaced by the test's bytes or
// left out, and the start-up WAD packed again from a changed copy of its staged files.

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
        std::string command = tools + "twpack toc";
        for (size_t i = 0; i < options.size(); ++i)
        {
            const bool pair = i + 1 < options.size() && (options[i] == "--add" || options[i] == "--compress");
            const std::string name = pair ? options[i + 1].substr(0, options[i + 1].find('=')) : "";
            const auto changed = pair ? m_chunks.find(name) : m_chunks.end();
            if (changed == m_chunks.end())
            {
                command += " " + Quoted(options[i]);
                continue;
            }
            ++i;
            if (!changed->second.has_value())
                continue;
            if (options[i - 1] == "--compress")
            {
                command += " --compress " + Quoted(name);
                continue;
            }
            const std::string file = m_folder + "/chunk-" + std::to_string(i);
            std::ofstream(file, std::ios::binary) << *changed->second;
            command += " --add " + Quoted(name + "=" + file);
        }
        command += " " + Quoted(m_root + "/final/chunks") + " > " + Quoted(m_folder + "/twpack-toc.txt") + " 2>&1";
        if (std::system(command.c_str()) != 0)
            return "twpack toc: " + twReadFile(m_folder + "/twpack-toc.txt");
        return "";
    }

private:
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
