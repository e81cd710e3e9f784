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
    std::error_code code;
    fs::path absolute = fs::absolute(path, code);
    return code ? std::string(path) : absolute.lexically_normal().generic_string();
}

// The file system, the registry and an empty object tree for one command.
class dbtSession
{
public:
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
    if (argc != count)
    {
        dbtUsage();
        return false;
    }
    return dbtIsFolderPath(argv[0]);
}

int dbtXmlToDb(int argc, char** argv)
{
    if (!dbtCheckArguments(argc, argv, 3))
        return 2;
    dbtSession session;
    dbFolder* folder = session.Folder(argv[0]);
    const std::string input = dbtAbsolute(argv[1]);
    if (pkOutputIsInput(dbtAbsolute(argv[2]), input))
    {
        std::fprintf(stderr, "twdb: the output %s is the input (or inside it)\n", argv[2]);
        return 2;
    }
    bool read;
    if (fiIsDirectory(input.c_str()))
        read = dbXmlObjectReader_ReadDirectory(session.types, folder, input.c_str(), false);
    else
        read = dbXmlObjectReader_ReadFile(session.types, folder, input.c_str(), nullptr, false);
    if (!read)
    {
        std::fprintf(stderr, "twdb: errors reading %s\n", input.c_str());
        return 1;
    }
    const std::string output = dbtAbsolute(argv[2]);
    // Written beside the output and renamed into place: a failure leaves the old file whole.
    pkReplacement replacement;
    std::string error;
    if (!replacement.Open(output, error) ||
        !dbSerialiser_SaveFile(session.types, session.objects, argv[0], replacement.Path().c_str(),
                               dbByteOrder_Default, -1) ||
        !replacement.Commit(error))
    {
        std::fprintf(stderr, "twdb: could not write %s%s%s\n", output.c_str(), error.empty() ? "" : ": ", error.c_str());
        return 1;
    }
    return 0;
}

bool dbtLoad(dbtSession& session, const char* folderPath, const char* file)
{
    // The receiving folder (the path without its last step) must exist.
    std::string parent = folderPath;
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
    if (pkOutputIsInput(dbtAbsolute(argv[2]), dbtAbsolute(argv[1])))
    {
        std::fprintf(stderr, "twdb: the output %s is the input\n", argv[2]);
        return 2;
    }
    dbtSession session;
    if (!dbtLoad(session, argv[0], argv[1]))
        return 1;
    dbFolder* folder = session.objects->FindObject(argv[0]);
    if (folder == nullptr)
    {
        std::fprintf(stderr, "twdb: %s holds no folder %s\n", argv[1], argv[0]);
        return 1;
    }
    const std::string output = dbtAbsolute(argv[2]);
    const size_t length = output.size();
    bool written;
    std::string error;
    if (length > 4 && output.compare(length - 4, 4, ".xml") == 0)
    {
        pkReplacement replacement;
        written = replacement.Open(output, error) &&
                  dbXmlObjectWriter_WriteFolderFile(folder, replacement.Path().c_str(), true) && replacement.Commit(error);
    }
    else
    {
        std::error_code code;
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
    crLogLineBuilder previous = crLog_SetLineBuilder(crLog_GetInstance(), dbtPrintLine);
    folder->Dump(0);
    crLog_SetLineBuilder(crLog_GetInstance(), previous);
    std::fflush(stdout);
    return 0;
}
}  // namespace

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
