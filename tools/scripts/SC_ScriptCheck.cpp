/*
 * Finds Lua scripts in .lua files and inside XML documents and reports those that do not compile,
 * without running them. scScript_Main passes each argument to CheckPath, which descends into
 * folders and gives single files to scScript_CheckFile; there an scWalk feeds each script to
 * scScript_Compile. Messages gather in one shared string and a failed flag that is never cleared,
 * so a fault does not stop the remaining checks and everything is printed at the end.
 */
#include "SC_ScriptCheck.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "UTL_XmlElement.h"

namespace
{
// Appends to text without clearing it. fread returns 0 both at the end and on an error, so ferror
// decides which it was; a partly read file gives false.
bool ReadFile(const char* path, std::string* text)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        text->append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

// Case counts, so "A.LUA" does not match ".lua". The size test must come first, as the unsigned
// subtraction would wrap for a text shorter than the suffix.
bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// State for checking one file. The two pointers are borrowed and have no default, so they must be
// set before Check or Element is called.
struct scWalk
{
    const std::string* path;
    std::string* errors;
    int32_t checked = 0;
    bool failed = false;

    void Check(const std::string& name, const char* text)
    {
        // Absent or empty text counts neither as checked nor as failed.
        if (text == nullptr || text[0] == '\0')
            return;
        std::string error;
        if (scScript_Compile(name.c_str(), text, std::strlen(text), &error))
            ++checked;
        else
        {
            *errors += *path + ": " + name + ": " + error + "\n";
            failed = true;
        }
    }

    // Visits the tree depth first, parent before children. A script element is compiled from its
    // text, a dbAttribute from its "value" when its "name" is a hook such as onDying. Children are
    // visited in either case.
    void Element(const utlXmlElement* element)
    {
        const char* tag = element->GetTagText();
        if (scScript_IsScriptElement(tag))
            Check(tag, element->GetText());
        else if (std::strcmp(tag, "dbAttribute") == 0)
        {
            const char* name = element->GetAttribute("name");
            if (name != nullptr && scScript_IsScriptAttribute(name))
                Check(name, element->GetAttribute("value"));
        }
        for (uint32_t i = 0; i < element->GetChildCount(); ++i)
            Element(element->GetChild(i));
    }
};

// Returns how many scripts compiled below path; faults go into errors and failed. The -1 of
// scScript_CheckFile becomes 0 here, so a bad file does not lower the total.
int32_t CheckPath(const std::string& path, std::string* errors, bool* failed)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
    {
        *errors += path + ": cannot be read\n";
        *failed = true;
        return 0;
    }
    if (!S_ISDIR(info.st_mode))
    {
        // The suffix is tested before the file type, so other files are passed over silently
        // while, say, a pipe named x.lua is reported and not opened.
        if (!EndsWith(path, ".lua") && !EndsWith(path, ".xml"))
            return 0;
        if (!S_ISREG(info.st_mode))
        {
            *errors += path + ": is not a file\n";
            *failed = true;
            return 0;
        }
        const int32_t count = scScript_CheckFile(path.c_str(), errors);
        if (count < 0)
            *failed = true;
        return count < 0 ? 0 : count;
    }
    // Names are collected first and the directory closed before descending, so deep trees do not
    // pile up open handles. Skipping names with a leading dot drops hidden entries and also "."
    // and "..", which would recurse without end.
    std::vector<std::string> names;
    if (DIR* directory = opendir(path.c_str()))
    {
        while (const dirent* entry = readdir(directory))
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        closedir(directory);
    }
    else
    {
        *errors += path + ": cannot be listed\n";
        *failed = true;
    }
    int32_t count = 0;
    for (const std::string& name : names)
        count += CheckPath(path + "/" + name, errors, failed);
    return count;
}
} // namespace

bool scScript_Compile(const char* name, const char* text, size_t length, std::string* error)
{
    // Byte 0x1B begins a precompiled Lua chunk, which luaL_loadbuffer would load just like source
    // text.
    if (length > 0 && text[0] == '\x1B')
    {
        *error = "binary chunks are not accepted";
        return false;
    }
    // Each script gets a fresh state, so nothing carries over between checks. Loading only
    // compiles the chunk; it is never called.
    lua_State* state = luaL_newstate();
    if (state == nullptr)
    {
        *error = "no memory for a Lua state";
        return false;
    }
    const bool loaded = luaL_loadbuffer(state, text, length, name) == 0;
    if (!loaded)
    {
        // The message belongs to the Lua state, so it is copied into error before lua_close frees
        // it.
        const char* message = lua_tostring(state, -1);
        *error = message != nullptr ? message : "does not compile";
    }
    lua_close(state);
    return loaded;
}

// The last test reads one character at a time and stops at the first mismatch: "Script3" passes,
// "Script10" fails on its second digit, and "Script" fails at its terminator before tag[7] is
// touched.
bool scScript_IsScriptElement(const char* tag)
{
    if (std::strcmp(tag, "StartingLevelScript") == 0 || std::strncmp(tag, "On_", 3) == 0)
        return true;
    // Script0 .. Script9 of scripters.
    return std::strncmp(tag, "Script", 6) == 0 && tag[6] >= '0' && tag[6] <= '9' && tag[7] == '\0';
}

// The capital after "on" separates hooks from ordinary words: "onDying" passes, "only" does not,
// and "on" alone stops at its terminator.
bool scScript_IsScriptAttribute(const char* name)
{
    // The entity hooks: onDying, onSpawned ... onGunsOverheat.
    return std::strncmp(name, "on", 2) == 0 && name[2] >= 'A' && name[2] <= 'Z';
}

// Returns the number of scripts that compiled, or -1 on any fault: with three good scripts and one
// bad one the result is -1, not 3. An empty .lua file gives 0.
int32_t scScript_CheckFile(const char* path, std::string* errors)
{
    const std::string file = path;
    std::string text;
    if (!ReadFile(path, &text))
    {
        *errors += file + ": cannot be read\n";
        return -1;
    }
    scWalk walk;
    walk.path = &file;
    walk.errors = errors;
    if (EndsWith(file, ".lua"))
    {
        // Only the last path element names the script, since Check puts the full path in front of
        // its messages.
        const size_t slash = file.find_last_of('/');
        walk.Check(slash == std::string::npos ? file : file.substr(slash + 1), text.c_str());
        // A file with a zero byte is not all compiled by the line above.
        if (!walk.failed && std::strlen(text.c_str()) != text.size())
        {
            *errors += file + ": holds a zero byte\n";
            return -1;
        }
        return walk.failed ? -1 : walk.checked;
    }
    utlXmlElement* document = utlXmlElement::CreateFromBuffer(text.data(), text.size(), file.c_str());
    if (document == nullptr)
    {
        *errors += file + ": is not well-formed XML\n";
        return -1;
    }
    walk.Element(document);
    document->Destroy();
    delete document;
    return walk.failed ? -1 : walk.checked;
}

int scScript_Main(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], "check") != 0)
    {
        std::fprintf(stderr, "usage: twscript check <file or folder>...\n");
        return 2;
    }
    std::string errors;
    bool failed = false;
    int32_t count = 0;
    for (int i = 2; i < argc; ++i)
    {
        // What was named to be checked must hold scripts: an empty folder or another kind of
        // file is a mistake in the call, not a pass.
        const int32_t found = CheckPath(argv[i], &errors, &failed);
        // Skipped once something has failed, as the run already ends with result 1 and 0 may then
        // simply stand for that fault.
        if (found == 0 && !failed)
        {
            errors += std::string(argv[i]) + ": holds no script (no .lua file, no mission or database XML)\n";
            failed = true;
        }
        count += found;
    }
    if (failed)
    {
        std::fprintf(stderr, "%s", errors.c_str());
        return 1;
    }
    std::printf("twscript: %d scripts compile\n", count);
    return 0;
}
