// Decodes each input as a stream of live-update messages and applies them, one after another,
// to a small tree of compiled and proxy objects that points at itself.

#include "FZ_DatabaseTypes.h"

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ProxyType.h"
#include "Database/DB_RTUReceiver.h"

#include <cstdint>

namespace
{
// Builds a proxy type at run time, fills a small tree with objects, links some of them, and then
// applies the messages decoded from the input. The proxy type is added once and kept, while the
// objects are made anew for each input and cleared afterwards. The type has to exist before the
// tree is built, since two of the objects are made from it.
void fzRtu_AddProxyType(dbTypeManager* types)
{
    dbObjectType* type = dbProxy_CreateObjectType(types, "fzProxy", 0, nullptr, "dbNamedObject");
    dbTypeInfo links("fzProxy", 0, true);
    links.pointerDepth = 1;
    dbTypeInfo link("fzProxy", 0, false);
    link.pointerDepth = 1;
    type->AddAttribute("Count", types->GetTypeInfoOf<int>(), 0, nullptr);
    type->AddAttribute("Text", types->GetTypeInfoOf<std::string>(), 0, nullptr);
    type->AddAttribute("Link", types->AddTypeInfo(link), 0, nullptr);
    type->AddAttribute("Links", types->AddTypeInfo(links), 0, nullptr);
    type->AddAttribute("Route", types->AddTypeInfo(dbTypeInfo("tdbPoint", 0, true)), 0, nullptr);
    type->AddAttribute("Numbers", types->AddTypeInfo(dbTypeInfo("int", 0, true)), 0, nullptr);
    // The start function has already run its own resolve pass, so the type added here gets
    // another.
    types->ResolveAll();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzDatabase_Start();
    dbTypeManager* types = dbTypeManager::Instance();
    dbObjectManager* objects = dbObjectManager::Instance();
    static bool proxyAdded = false;
    if (!proxyAdded)
    {
        fzRtu_AddProxyType(types);
        proxyAdded = true;
    }
    dbFolder* root = objects->GetRootFolder();
    dbFolder* folder = root->CreateFolderPath("f");
    const char* const made[][2] = {{"tdbAllKinds", "a"}, {"fzProxy", "b"}, {"tdbAllKinds", "f/c"}, {"fzProxy", "f/d"}};
    for (const auto& entry : made)
    {
        // A slash as second character selects the folder and is cut off with the letter before it:
        // "f/c" becomes "c" inside f, while "a" goes under the root.
        dbNamedObject* object = types->CreateObject(entry[0], entry[1][1] == '/' ? entry[1] + 2 : entry[1]);
        (entry[1][1] == '/' ? folder : root)->AddObject(object, false);
    }
    root->SetTextByPath("a.Link", "/f/c");
    // Together with the next line this closes a loop: b points to f/d, which points back to b.
    root->SetTextByPath("b.Link", "/f/d");
    root->SetTextByPath("f/d.Link", "/b");

    dbRTUReceiver receiver;
    dbRTUMessage message;
    dbRTUMemorySource source(data, size);
    // The first message that cannot be read ends the loop, but those before it have already been
    // applied.
    while (source.GetRemaining() > 0 && dbRTUMessage_Read(&source, &message) == dbRTURead_Ok)
        receiver.Apply(message);
    objects->Clear();
    return 0;
}
