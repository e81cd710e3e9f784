// Feeds each input to the stored accounts as accounts.xml: read into the accounts folder, loaded
// into the 16 slots (sealed "Password" values opened under a fixed key, bytes 0 to 31), then
// saved back into the folder (sealing again). No more than 16 accounts are ever taken and no text
// is longer than its field.

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Network/Accounts/NG_PcAccountLoader.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "Tracing/CR_Log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string s_file;

void fzAccounts_WriteFile(const std::string& path, const void* data, size_t size, mode_t mode)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        __builtin_trap();
    if (size > 0 && write(fd, data, size) != ssize_t(size))
        __builtin_trap();
    close(fd);
}

void fzAccounts_Start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    crLog_Startup();
    char home[] = "/tmp/fuzz_useraccounts_XXXXXX";
    if (mkdtemp(home) == nullptr)
        __builtin_trap();
    const std::string data = std::string(home) + "/data";
    const std::string config = std::string(home) + "/config";
    for (const std::string& folder : {data, data + "/Tarnwing2", config, config + "/Tarnwing2"})
        mkdir(folder.c_str(), 0700);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    uint8_t key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = uint8_t(i);
    fzAccounts_WriteFile(ngAccountSeal::GetKeyPath(), key, sizeof(key), 0600);
    s_file = ngPcAccountLoader::GetFilePath();
    dbTypeManager* types = dbTypeManager::Instance();
    types->SetObjectManager(dbObjectManager::Instance());
    types->ResolveAll();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzAccounts_Start();
    fzAccounts_WriteFile(s_file, data, size, 0600);
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("network/accounts");
    ngPcAccountLoader::ReadFile(folder);
    {
        ngUserAccount slots[16];
        const crString path("/network/accounts");
        ngPcAccountLoader loader(path, slots, 16);
        loader.Load();
        for (const ngUserAccount& slot : slots)
        {
            if (slot.GetUserName().size() > crString::kMaxCharacters ||
                slot.GetPassword().size() > ngAccountSeal::kMaxPasswordBytes)
                __builtin_trap();
        }
        ngPcAccountLoader saver(path, slots, 16);
        saver.Save();
        if (folder->GetObjectCount() > 16)
            __builtin_trap();
    }
    folder->DeleteObjects();
    return 0;
}
