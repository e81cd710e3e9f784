/*
 * Runs the twdb commands, which move a folder of objects between XML and a binary database or
 * print it. dbtMain picks the command. Each one checks its arguments, opens a dbtSession, fills
 * the session's object tree from the input and then writes or prints the named folder from that
 * tree. The commands return 2 for wrong arguments or a refused output, 1 when reading or writing
 * fails and 0 on success.
 */
#include "DB_ToolCommands.h"
#include "PK_Packer.h"

#include "Database/DB_BinaryFile.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_FileSystem.h"
#include "Tracing/CR_Log.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <strings.h>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
void dbtUsage()
{
    std::fprintf(stderr,
                 "usage:\n"
                 "  twdb xml2db <folder> <input> <output.db.w32>\n"
                 "      reads an object XML file, or a directory with \"_.folder.xml\" per folder and one\n"
                 "      \"<name>.db.xml\" per object, into <folder> (such as /global) and saves that folder\n"
                 "  twdb db2xml <folder> <input.db.w32> <output>\n"
                 "      loads a binary database into <folder> and writes it as a directory tree, or as one\n"
                 "      folder file when <output> ends in \".xml\"\n"
                 "  twdb dump <folder> <input.db.w32>\n"
                 "      loads a binary database into <folder> and prints every folder and object\n");
}

// Engine paths relative to the working directory are lower-cased; the tool works on absolute ones.
std::string dbtAbsolute(const char* path)
{
    // Normalising is purely textual: in /work, "data/../out.db" becomes "/work/out.db". If the
    // absolute path can't be formed, the path is used as given.
    std::error_code code;
    fs::path absolute = fs::absolute(path, code);
    return code ? std::string(path) : absolute.lexically_normal().generic_string();
}

// The file system, the registry and an empty object tree for one command.
class dbtSession
{
public:
    // The file system is started before the two managers are fetched, and the object tree is
    // cleared last so that the command starts with an empty one. The managers come from Instance()
    // and the session does not delete them.
    dbtSession()
    {
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_None;
        options.m_maxAsyncRequests = 0;
        fiSystem_Startup(&options);
        types = dbTypeManager::Instance();
        objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        types->ResolveAll();
        objects->Clear();
    }
    ~dbtSession()
    {
        // The tree is emptied while the file system is still running, the reverse of the start
        // order.
        objects->Clear();
        fiSystem_Shutdown();
    }
    dbtSession(const dbtSession&) = delete;
    dbtSession& operator=(const dbtSession&) = delete;

    // The folder a path such as "/global" names, created when missing.
    dbFolder* Folder(const char* path)
    {
        dbFolder* folder = objects->FindObject(path);
        return folder != nullptr ? folder : objects->GetRootFolder()->CreateFolderPath(path);
    }

    dbTypeManager* types;
    dbObjectManager* objects;
};

bool dbtIsFolderPath(const char* path)
{
    // The tests run in this order so that a null or empty path is never read past its end. "/"
    // alone is refused too. Later code relies on the leading slash when it cuts the path at its
    // last '/'.
    if (path == nullptr || path[0] != '/' || path[1] == '\0')
    {
        std::fprintf(stderr, "twdb: the folder must be an absolute path below the root, such as /global\n");
        return false;
    }
    return true;
}

// A command's arguments: the count it takes, the first a folder path below the root.
bool dbtCheckArguments(int argc, char** argv, int count)
{
    // The count leaves out the command word, which dbtMain has already taken off. Only a wrong
    // count prints the usage; a bad folder path gets its own message.
    if (argc != count)
    {
        dbtUsage();
        return false;
    }
    return dbtIsFolderPath(argv[0]);
}

// The name of the folder element a single-file document starts with ("" when it starts with
// anything else, such as one object).
std::string dbtRootFolderName(const std::string& path)
{
    // Only the first 8192 bytes are looked at, so a start tag that does not end within them gives
    // "". A file that can't be opened leaves head empty and gives "" as well.
    std::ifstream file(path, std::ios::binary);
    std::string head(8192, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(file.gcount()));
    size_t at = 0;
    for (;;)
    {
        // Skips what may stand before the first element: declarations, comments and processing
        // instructions. In <?xml version="1.0"?><dbFolder name="global"> the first pass moves to
        // "?>", the second stops at <dbFolder, and the result is "global".
        at = head.find('<', at);
        if (at == std::string::npos || at + 1 >= head.size())
            return "";
        if (head[at + 1] != '?' && head[at + 1] != '!')
            break;
        const char* close = head[at + 1] == '?' ? "?>" : (head.compare(at, 4, "<!--") == 0 ? "-->" : ">");
        at = head.find(close, at);
        if (at == std::string::npos)
            return "";
    }
    static const char k_folder[] = "<dbFolder";
    if (head.compare(at, sizeof(k_folder) - 1, k_folder) != 0)
        return "";
    const size_t end = head.find('>', at);
    const size_t name = head.find(" name=\"", at);
    // The name must lie inside this start tag; one found after its '>' belongs to a later element.
    if (end == std::string::npos || name == std::string::npos || name > end)
        return "";
    // 7 is the length of the text ' name="', so first is the first character of the value.
    const size_t first = name + 7;
    const size_t last = head.find('"', first);
    return last == std::string::npos || last > end ? "" : head.substr(first, last - first);
}

// Counts, while a read runs, the references the pointer binder could not bind and the errors
// (a file of a sub-folder that does not read fails no more than itself), passing every line on.
class dbtReadWatch
{
public:
    // The log takes a plain function, so the counters and the previous builder are static. Only
    // one watch may therefore exist at a time, and each new one starts from zero.
    dbtReadWatch()
    {
        s_count = 0;
        s_errors = 0;
        s_previous = crLog_SetLineBuilder(crLog_GetInstance(), Build);
    }
    ~dbtReadWatch() { crLog_SetLineBuilder(crLog_GetInstance(), s_previous); }
    dbtReadWatch(const dbtReadWatch&) = delete;
    dbtReadWatch& operator=(const dbtReadWatch&) = delete;
    size_t Unbound() const { return s_count; }
    size_t Errors() const { return s_errors; }

private:
    static void Build(int32_t level, int32_t occurrence, const char* text, const char* file, int32_t line,
                      bool withPrefix, bool addNewline)
    {
        static const char k_unbound[] = "Unable to bind pointer attribute";
        if (text != nullptr && std::strncmp(text, k_unbound, sizeof(k_unbound) - 1) == 0)
            ++s_count;
        // Lower levels are more severe, so this counts errors and anything worse. A line about an
        // unbound pointer is counted here as well if it is logged at such a level.
        if (level <= crLog_LevelError)
            ++s_errors;
        if (s_previous != nullptr)
            s_previous(level, occurrence, text, file, line, withPrefix, addNewline);
        else if (text != nullptr)
            std::fprintf(stderr, "%s\n", text);
    }
    static inline size_t s_count = 0;
    static inline size_t s_errors = 0;
    static inline crLogLineBuilder s_previous = nullptr;
};

int dbtXmlToDb(int argc, char** argv)
{
    if (!dbtCheckArguments(argc, argv, 3))
        return 2;
    dbtSession session;
    dbFolder* folder = session.Folder(argv[0]);
    const std::string input = dbtAbsolute(argv[1]);
    if (tlRefuseOutputsThatAreInputs("twdb", {dbtAbsolute(argv[2])}, {input}))
        return 2;
    bool read;
    size_t unbound = 0;
    {
        // The watch covers the read alone: the block's end puts the previous line builder back, so
        // the counts are taken before it.
        const dbtReadWatch watch;
        if (fiIsDirectory(input.c_str()))
        {
            read = dbXmlObjectReader_ReadDirectory(session.types, folder, input.c_str(), false);
        }
        else
        {
            // A folder file written by db2xml starts with the folder itself: it is read into the
            // parent, so that its objects keep their paths (not <folder>/<folder>/...).
            const std::string path = argv[0];
            // For "/global" and a file whose root element is "global", the parent is "" and the
            // file is read into the root folder. For "/game/fx" and "fx" it is read into "/game".
            // The names are compared without regard to case. If they differ, or the file starts
            // with a single object, it is read into the named folder itself.
            const std::string last = path.substr(path.find_last_of('/') + 1);
            const std::string root = dbtRootFolderName(input);
            dbFolder* into = folder;
            if (!root.empty() && strcasecmp(root.c_str(), last.c_str()) == 0)
            {
                const std::string parent = path.substr(0, path.find_last_of('/'));
                into = parent.empty() ? session.objects->GetRootFolder() : session.Folder(parent.c_str());
            }
            read = dbXmlObjectReader_ReadFile(session.types, into, input.c_str(), nullptr, false);
        }
        unbound = watch.Unbound();
        // The reader can succeed although a sub-folder's file failed, so any logged error also
        // makes the read fail.
        read = read && watch.Errors() == 0;
    }
    if (!read)
    {
        std::fprintf(stderr, "twdb: errors reading %s\n", input.c_str());
        return 1;
    }
    // An unbound pointer would be stored as none: the database would read back different.
    if (unbound > 0)
    {
        std::fprintf(stderr, "twdb: %zu pointer(s) in %s name objects that are not there; nothing written\n", unbound,
                     input.c_str());
        return 1;
    }
    const std::string output = dbtAbsolute(argv[2]);
    // Written beside the output and renamed into place: a failure leaves the old file whole.
    tlOutputSet replacement;
    std::string temporary;
    std::string error;
    // The steps run in this order and stop at the first failure, so Commit is reached only after a
    // complete save. If the save itself fails, error is still empty and the message carries no
    // reason; the temporary goes when replacement is destroyed.
    if (!replacement.Open(output, &temporary, error) ||
        !dbSerialiser_SaveFile(session.types, session.objects, argv[0], temporary.c_str(), dbByteOrder_Default, -1) ||
        !replacement.Commit(error))
    {
        std::fprintf(stderr, "twdb: could not write %s%s%s\n", output.c_str(), error.empty() ? "" : ": ", error.c_str());
        return 1;
    }
    return 0;
}

// Needs a path that passed dbtIsFolderPath, since the erase below relies on finding a '/'.
bool dbtLoad(dbtSession& session, const char* folderPath, const char* file)
{
    // The receiving folder (the path without its last step) must exist.
    std::string parent = folderPath;
    // "/game/fx" leaves "/game", which is created if missing. "/global" leaves "", meaning the
    // root folder, where there is nothing to create.
    parent.erase(parent.find_last_of('/'));
    if (!parent.empty())
        session.Folder(parent.c_str());
    const std::string input = dbtAbsolute(file);
    if (!dbSerialiser_LoadFile(session.types, session.objects, folderPath, input.c_str(), dbByteOrder_Default, -1))
    {
        std::fprintf(stderr, "twdb: could not load %s\n", input.c_str());
        return false;
    }
    return true;
}

int dbtDbToXml(int argc, char** argv)
{
    if (!dbtCheckArguments(argc, argv, 3))
        return 2;
    // Checked before the session starts, so a refused output costs no loading.
    if (tlRefuseOutputsThatAreInputs("twdb", {dbtAbsolute(argv[2])}, {dbtAbsolute(argv[1])}))
        return 2;
    dbtSession session;
    if (!dbtLoad(session, argv[0], argv[1]))
        return 1;
    dbFolder* folder = session.objects->FindObject(argv[0]);
    // A load can succeed without producing the named folder, so it is looked up again rather than
    // created empty.
    if (folder == nullptr)
    {
        std::fprintf(stderr, "twdb: %s holds no folder %s\n", argv[1], argv[0]);
        return 1;
    }
    const std::string output = dbtAbsolute(argv[2]);
    const size_t length = output.size();
    bool written;
    std::string error;
    // The length test keeps length - 4 from wrapping round. The comparison is case-sensitive, so
    // "out.XML" is written as a directory.
    if (length > 4 && output.compare(length - 4, 4, ".xml") == 0)
    {
        tlOutputSet replacement;
        std::string temporary;
        written = replacement.Open(output, &temporary, error) &&
                  dbXmlObjectWriter_WriteFolderFile(folder, temporary.c_str(), true) && replacement.Commit(error);
    }
    else
    {
        std::error_code code;
        // An existing directory is not an error here, so code is tested and not the return value.
        // The tree is written straight into it; only the single-file form goes through an output
        // set.
        fs::create_directories(output, code);
        written = !code && dbXmlObjectWriter_WriteFolderDirectory(folder, output.c_str(), true);
    }
    if (!written)
    {
        std::fprintf(stderr, "twdb: could not write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

// The dump goes through the log: each line is printed as it stands.
void dbtPrintLine(int32_t, int32_t, const char* text, const char*, int32_t, bool, bool addNewline)
{
    std::fputs(text, stdout);
    // The text[0] test keeps strlen - 1 from wrapping on an empty line. "a" gets a line end even
    // without addNewline, while "" gets one only with it.
    if (addNewline || (text[0] != '\0' && text[std::strlen(text) - 1] != '\n'))
        std::fputc('\n', stdout);
}

int dbtDump(int argc, char** argv)
{
    if (!dbtCheckArguments(argc, argv, 2))
        return 2;
    dbtSession session;
    if (!dbtLoad(session, argv[0], argv[1]))
        return 1;
    dbFolder* folder = session.objects->FindObject(argv[0]);
    if (folder == nullptr)
        return 1;
    // The builder is swapped only around Dump, so messages from loading and from closing the
    // session keep going to the previous one and stay out of the printed listing.
    crLogLineBuilder previous = crLog_SetLineBuilder(crLog_GetInstance(), dbtPrintLine);
    folder->Dump(0);
    crLog_SetLineBuilder(crLog_GetInstance(), previous);
    std::fflush(stdout);
    return 0;
}
}  // namespace

// Expects argv to start at the command word, not at the program's name. Each command gets the
// arguments after it, so its argv[0] is the folder path.
int dbtMain(int argc, char** argv)
{
    if (argc < 1)
    {
        dbtUsage();
        return 2;
    }
    const char* command = argv[0];
    if (std::strcmp(command, "xml2db") == 0)
        return dbtXmlToDb(argc - 1, argv + 1);
    if (std::strcmp(command, "db2xml") == 0)
        return dbtDbToXml(argc - 1, argv + 1);
    if (std::strcmp(command, "dump") == 0)
        return dbtDump(argc - 1, argv + 1);
    dbtUsage();
    return 2;
}
