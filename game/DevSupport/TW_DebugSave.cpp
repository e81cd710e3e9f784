/*
 * Turns database objects into XML text in memory and writes that text to disk below a configurable
 * root. Single-object and whole-folder-as-one-file saves take the same path: the shared checks
 * build the target path, a writer fills a string, and one helper writes it and logs the outcome.
 * The recursive folder save goes through the single-object save for each object, so the checks run
 * again per file. The root is file-wide state, looked up anew at each save.
 */
#include "DevSupport/TW_DebugSave.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Database/DB_Folder.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_AtomicFile.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"
#include "Utility/UTL_XmlWriter.h"

namespace
{
std::string s_twDebugSaveRoot;

// The null test must come first, since the later tests read the string. An empty directory passes
// and means the root itself; any ".." is refused, even inside a name such as "a..b".
bool twDebugSave_IsSafeDirectory(const char* directory)
{
    return directory != nullptr && std::strstr(directory, "..") == nullptr && std::strchr(directory, '\\') == nullptr &&
           directory[0] != '/';
}

// The refusals every save shares; the directory made; its path in *path.
bool twDebugSave_Prepare(const char* name, const char* directory, std::string* path)
{
    const std::string root = twDebugSave_GetDesignSourceRoot();
    // The first matching reason wins. A null name or directory ends up refused here, before either
    // is joined into a string below.
    const char* refusal = enEnvironment_IsRetail()               ? "not a development run"
                          : root.empty()                         ? "no design-source root is set (-designsource <dir>)"
                          : !twDebugSave_IsSafeName(name)        ? "the name is not a plain file name"
                          : !twDebugSave_IsSafeDirectory(directory) ? "the folder leaves the design-source root"
                                                                    : nullptr;
    if (refusal != nullptr)
    {
        crLog_Error("Refused to save [%s]: %s\n", name != nullptr ? name : "", refusal);
        return false;
    }
    // The game's file layer reads paths in lower case: the files are written so.
    std::string relative = std::string(directory) + "/" + name + ".db.xml";
    // The root keeps its case: directory "Weapons" with name "Pistol" gives
    // "weapons/pistol.db.xml" under it. The cast matters because tolower is undefined for negative
    // char values.
    for (char& c : relative)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    *path = root + "/" + relative;
    std::error_code error;
    // The error_code overload does not throw on a filesystem error; the result is not examined, so
    // the write that follows has to report a directory that could not be made.
    std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), error);
    return true;
}

bool twDebugSave_WriteText(const std::string& path, const std::string& text)
{
    // The block only points into text, which must stay unchanged until the write returns.
    const fiAtomicBlock block = {text.data(), text.size()};
    const int error = fiFile_WriteAtomic(path.c_str(), &block, 1, 0644);
    if (error != 0)
    {
        crLog_Error("Failed to write %s (%s), is it open for edit?\n", path.c_str(), std::strerror(error));
        return false;
    }
    crLog_Info("Wrote database source file: %s\n", path.c_str());
    return true;
}
}  // namespace

// Null or "" clears the setting, which brings the command-line option back into effect.
void twDebugSave_SetDesignSourceRoot(const char* root) { s_twDebugSaveRoot = root != nullptr ? root : ""; }

std::string twDebugSave_GetDesignSourceRoot()
{
    if (!s_twDebugSaveRoot.empty())
        return s_twDebugSaveRoot;
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* option = environment != nullptr ? environment->GetOptionValue("designsource") : nullptr;
    return option != nullptr ? option : "";
}

bool twDebugSave_IsSafeName(const char* name)
{
    return name != nullptr && name[0] != '\0' && std::strpbrk(name, "/\\") == nullptr && std::strstr(name, "..") == nullptr;
}

bool twDebugSave_WriteObject(dbNamedObject* object, const char* directory)
{
    return object != nullptr && twDebugSave_WriteObjectAs(object, directory, object->GetName());
}

bool twDebugSave_WriteObjectAs(dbNamedObject* object, const char* directory, const char* fileName)
{
    std::string path;
    if (object == nullptr || !twDebugSave_Prepare(fileName, directory, &path))
        return false;
    std::string text;
    {
        // The inner scope destroys the writer before text is read.
        XmlWriter writer(&text);
        writer.WriteHeader();
        dbXmlObjectWriter_WriteObject(&writer, object);
    }
    return twDebugSave_WriteText(path, text);
}

bool twDebugSave_WriteFolderAsFile(dbFolder* folder, const char* directory, const char* fileName)
{
    std::string path;
    if (folder == nullptr || !twDebugSave_Prepare(fileName, directory, &path))
        return false;
    std::string text;
    if (!dbXmlObjectWriter_WriteFolderText(folder, &text, true))
    {
        crLog_Error("Refused to save [%s]: the folder could not be written\n", fileName);
        return false;
    }
    return twDebugSave_WriteText(path, text);
}

bool twDebugSave_WriteFolder(dbFolder* folder, const char* directory)
{
    if (folder == nullptr)
        return false;
    bool ok = true;
    // The save stands left of && so that it still runs after an earlier failure; swapped, the
    // first false would skip the remaining objects.
    for (dbFolder::ObjectIterator it = folder->ObjectsBegin(); it != folder->ObjectsEnd(); ++it)
        ok = twDebugSave_WriteObject(*it, directory) && ok;
    for (uint32_t i = 0; i < folder->GetSubFolderCount(); ++i)
    {
        dbFolder* sub = folder->GetSubFolderAt(i);
        const char* name = sub->GetName();
        // Checked here because the name becomes part of a directory, where "/" is allowed. A
        // refusal skips this sub-folder and everything below it, and the loop goes on.
        if (!twDebugSave_IsSafeName(name))
        {
            crLog_Error("Refused to save the folder [%s]: the name is not a plain file name\n", name != nullptr ? name : "");
            ok = false;
            continue;
        }
        ok = twDebugSave_WriteFolder(sub, (std::string(directory) + "/" + name).c_str()) && ok;
    }
    return ok;
}
