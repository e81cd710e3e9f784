/*
 * Moves stored accounts between the slots in m_accounts, a database folder found by m_path, and an
 * XML file. The folder sits in the middle: ReadFile fills it from the file and Load copies it into
 * the slots, while Save rebuilds it from the slots and WriteFile turns it into text. The order
 * therefore matters: ReadFile before Load, Save before WriteFile. Slots hold passwords in clear,
 * whereas Save puts them into the folder sealed, so each crossing between the two goes through
 * m_seal.
 */
#include "Network/Accounts/NG_PcAccountLoader.h"

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_AtomicFile.h"
#include "FileIO/FI_Directory.h"
#include "FileIO/FI_UserFolders.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* kAccountsFileName = "accounts.xml";
// Far above what 16 accounts with the longest texts take.
constexpr off_t kMaxAccountsFileBytes = off_t(64) << 20;

// Gives null for an object of another type as well as for null, which is how the loops below pick
// out the accounts.
ngUserAccount* ngPcAccountLoader_AsAccount(dbNamedObject* object)
{
    return dynamic_cast<ngUserAccount*>(object);
}

// The whole file as text; false (logged) when it cannot be read.
bool ngPcAccountLoader_ReadText(const std::string& path, std::string* text)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        crLog_SetSourceLocation(__FILE__, __LINE__, false);
        if (errno == ENOENT)
            crLog_Info("ngPcAccountLoader - no %s yet\n", path.c_str());
        else
            crLog_Warning("ngPcAccountLoader - cannot open %s (%s)\n", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // Refuses an oversized file before reading it. The loop below tests the limit again, since the
    // file can grow while it is read.
    if (ok && info.st_size > kMaxAccountsFileBytes)
    {
        crLog_SetSourceLocation(__FILE__, __LINE__, false);
        crLog_Warning("ngPcAccountLoader - %s is larger than %lld bytes; it is not read\n", path.c_str(),
                      static_cast<long long>(kMaxAccountsFileBytes));
        ok = false;
    }
    char buffer[16384];
    while (ok)
    {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            // A read of 0 bytes is the normal end of the file; a negative one is an error and
            // leaves a partial text with a false result.
            ok = got == 0;
            break;
        }
        text->append(buffer, size_t(got));
        ok = off_t(text->size()) <= kMaxAccountsFileBytes;
    }
    close(fd);
    return ok;
}
} // namespace

ngPcAccountLoader::ngPcAccountLoader(const crString& path, ngUserAccount* accounts, int32_t capacity)
    : ngUserAccountLoader(accounts, capacity), m_path(path)
{
}

// Looked up afresh at each call, so no pointer to the folder is kept. Null means there is no
// object manager or no such folder.
dbFolder* ngPcAccountLoader::FindFolder() const
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    return objects != nullptr ? objects->FindObject(m_path.c_str()) : nullptr;
}

void ngPcAccountLoader::Load()
{
    dbFolder* folder = FindFolder();
    if (folder == nullptr)
    {
        crLog_SetSourceLocation(__FILE__, __LINE__, false);
        crLog_Warning("Ostrel Account information unavailable, using defaults");
        return;
    }
    // Counts children of every type, so it is only an upper limit. With 16 slots and 3 children,
    // one of them not an account, wanted is 3 but just 2 slots are filled; the others are left
    // untouched.
    const int32_t wanted = std::min(m_capacity, int32_t(folder->GetObjectCount()));
    int32_t taken = 0;
    for (dbFolder::ObjectIterator it = folder->ObjectsBegin(); it != folder->ObjectsEnd() && taken < wanted; ++it)
    {
        const ngUserAccount* stored = ngPcAccountLoader_AsAccount(*it);
        if (stored == nullptr)
            continue;
        ngUserAccount* slot = &m_accounts[taken];
        // The password is left out because the stored one is sealed and the slot needs it in
        // clear.
        ngUserAccount::CopyStoredFieldsButPassword(slot, stored);
        // A password comes back only with RemainSignedIn.
        if (stored->IsRemainSignedIn())
            m_seal.Open(stored->GetPassword(), &slot->m_password, stored->GetName());
        else
            ngAccountText_Wipe(&slot->m_password);
        // The id is the slot's index, counted over the accounts taken and not over the folder's
        // children.
        slot->m_id = uint64_t(uint32_t(taken));
        slot->m_state = ngUserAccount::State_Stored;
        ++taken;
    }
    crLog_SetSourceLocation(__FILE__, __LINE__, false);
    crLog_Info("Ostrel Account information loaded");
}

// True when saving this slot would store nothing new. The plain fields are compared first, so a
// password is opened only when they all match.
bool ngPcAccountLoader::IsStoredAs(const ngUserAccount* slot, const ngUserAccount* stored)
{
    if (!ngUserAccount::HasSameStoredFieldsButPassword(slot, stored))
        return false;
    // The clear texts are compared: a sealed value differs at every sealing.
    crString opened;
    // A value that does not open gives an empty text, so a slot whose password was left empty for
    // that reason still matches and causes no rebuild.
    m_seal.Open(stored->GetPassword(), &opened, stored->GetName());
    const bool same = ngAccountText_Equal(slot->GetPassword(), opened);
    ngAccountText_Wipe(&opened);
    return same;
}

void ngPcAccountLoader::Save()
{
    dbFolder* folder = FindFolder();
    if (folder == nullptr)
    {
        crLog_SetSourceLocation(__FILE__, __LINE__, false);
        crLog_Warning("Unable to save Ostrel account information: database folder %s does not exist", m_path.c_str());
        return;
    }
    // Slots and children walked together; a child of another type is passed over.
    bool differs = false;
    dbFolder::ObjectIterator it = folder->ObjectsBegin();
    // Compares by position and stops at the first difference: slots A, B against children A, C
    // differ at index 1.
    for (int32_t i = 0; i < m_capacity && !differs; ++i)
    {
        const ngUserAccount* slot = &m_accounts[i];
        while (it != folder->ObjectsEnd() && ngPcAccountLoader_AsAccount(*it) == nullptr)
            ++it;
        if (it == folder->ObjectsEnd())
        {
            // With no children left, an unused slot is no difference, but a stored one is missing
            // from the folder.
            differs = slot->m_state == ngUserAccount::State_Stored;
            continue;
        }
        // A child facing a slot that is not in the stored state is a difference too, since that
        // child has no account behind it any more.
        differs = slot->m_state != ngUserAccount::State_Stored || !IsStoredAs(slot, ngPcAccountLoader_AsAccount(*it));
        ++it;
    }
    // Children left over after the last slot, of whatever type, also call for a rebuild.
    if (!differs && it != folder->ObjectsEnd())
        differs = true;
    if (differs)
    {
        // The folder is rebuilt as a whole instead of being patched; pointers to its former
        // children must not be used after this.
        folder->DeleteObjects();
        dbTypeManager* types = dbTypeManager::Instance();
        for (int32_t i = 0; i < m_capacity; ++i)
        {
            const ngUserAccount* slot = &m_accounts[i];
            if (slot->m_state == ngUserAccount::State_Empty)
                continue;
            char name[16];
            // Named after the slot, not after a running count: slots 0 and 2 in use give account00
            // and account02.
            crCStr_Format(name, sizeof(name), "account%02i", int(i));
            dbNamedObject* created = types->CreateObject("ngUserAccount", name);
            ngUserAccount* object = ngPcAccountLoader_AsAccount(created);
            if (object == nullptr)
            {
                crLog_SetSourceLocation(__FILE__, __LINE__, false);
                crLog_Error("ngPcAccountLoader - cannot make the database object %s\n", name);
                // Either null or an object of another type; deleting null does nothing, and the
                // loop goes on with the next slot.
                delete created;
                continue;
            }
            ngUserAccount::CopyStoredFieldsButPassword(object, slot);
            // If sealing fails, the password is stored empty and the account is kept all the same.
            if (slot->IsRemainSignedIn())
                m_seal.Seal(slot->GetPassword(), &object->m_password);
            folder->AddObject(object, false);
        }
        // Set only after a rebuild; a save that finds no difference leaves the flag as it was.
        m_changed = true;
    }
    crLog_SetSourceLocation(__FILE__, __LINE__, false);
    crLog_Info("Ostrel Account information saved");
}

std::string ngPcAccountLoader::GetFilePath()
{
    const std::string folder = fiUserFolder_GetData();
    return folder.empty() ? folder : folder + "/" + kAccountsFileName;
}

bool ngPcAccountLoader::ReadFile(dbFolder* folder)
{
    const std::string path = GetFilePath();
    if (path.empty())
    {
        crLog_SetSourceLocation(__FILE__, __LINE__, false);
        crLog_Warning("ngPcAccountLoader - neither XDG_DATA_HOME nor HOME is set: no stored account is read\n");
        return false;
    }
    std::string text;
    if (!ngPcAccountLoader_ReadText(path, &text))
        return false;
    // Read apart from the object tree: the file may name any folder, object or type.
    dbFolder* scratch = new dbFolder("");
    // A failed parse does not end the function: whatever reached the scratch folder before the
    // damage is still used.
    if (!dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), scratch, text.c_str()))
    {
        crLog_SetSourceLocation(__FILE__, __LINE__, false);
        crLog_Warning("ngPcAccountLoader - %s is damaged; the accounts that could be read are kept\n", path.c_str());
    }
    dbFolder* source = scratch->FindSubFolder(folder->GetName());
    if (source == nullptr)
    {
        crLog_SetSourceLocation(__FILE__, __LINE__, false);
        crLog_Warning("ngPcAccountLoader - %s holds no folder '%s'; no stored account is read\n", path.c_str(),
                      folder->GetName());
        delete scratch;
        return false;
    }
    // Emptied only now that a matching folder has been found, so each failure above leaves the
    // present accounts in place.
    folder->DeleteObjects();
    // The pointers are copied first, so adding the objects to another folder cannot disturb the
    // loop.
    const std::vector<dbNamedObject*> objects(source->ObjectsBegin(), source->ObjectsEnd());
    int32_t moved = 0;
    for (dbNamedObject* object : objects)
    {
        if (ngPcAccountLoader_AsAccount(object) == nullptr)
            continue;
        folder->AddObject(object, false);
        ++moved;
    }
    // With 5 objects, 4 of them accounts, and 1 subfolder, this gives 5 - 4 + 1 = 2.
    const int32_t skipped = int32_t(objects.size()) - moved + int32_t(source->GetSubFolderCount());
    if (skipped > 0)
    {
        crLog_SetSourceLocation(__FILE__, __LINE__, false);
        crLog_Warning("ngPcAccountLoader - %s: %d entries that are not accounts are skipped\n", path.c_str(),
                      int(skipped));
    }
    // Comes after the accounts have been handed to the folder; source lies inside scratch and is
    // not valid beyond this point.
    delete scratch;
    crLog_SetSourceLocation(__FILE__, __LINE__, false);
    crLog_Info("ngPcAccountLoader - %d stored accounts read from %s\n", int(moved), path.c_str());
    return true;
}

bool ngPcAccountLoader::WriteFile(dbFolder* folder)
{
    const std::string path = GetFilePath();
    if (path.empty())
    {
        crLog_SetSourceLocation(__FILE__, __LINE__, false);
        crLog_Error("ngPcAccountLoader - neither XDG_DATA_HOME nor HOME is set: %s is not written\n",
                    kAccountsFileName);
        return false;
    }
    std::string text;
    dbXmlObjectWriter_WriteFolderText(folder, &text, false);
    // Points into text without copying, so text must stay unchanged until the write has finished.
    const fiAtomicBlock block = {text.data(), text.size()};
    // As the folder call gives no error code, ENOENT is used for the message; the file is not
    // attempted without its folder.
    int error = fiCreateDirectoryTree(fiUserFolder_GetData().c_str()) ? 0 : ENOENT;
    if (error == 0)
        error = fiFile_WriteAtomic(path.c_str(), &block, 1, 0600);
    if (error != 0)
    {
        crLog_SetSourceLocation(__FILE__, __LINE__, false);
        crLog_Error("ngPcAccountLoader - writing %s failed (%s)\n", path.c_str(), std::strerror(error));
        return false;
    }
    return true;
}
