/*
 * Streams in the HUD texture pack and ties the registry's images to textures, loads the HUD fonts,
 * and swaps input symbols in texts for key names. LoadTexturePack starts the load, ResolveImages
 * is polled until it returns false, and ReleaseTexturePack undoes both. Symbol replacement asks
 * the input hook for the keys bound to a symbol, then looks them up in the key list. Hooks and key
 * list are file-level state, so gfxHUD_SetInputSymbolHooks and gfxHUD_FetchKeyList must run before
 * any symbol can be replaced.
 */
#include "Graphics/Scene/HUD/GFX_HUDImages.h"

#include <cstring>
#include <iterator>
#include <string>

#include "Core/CO_LocalisedStrings.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Memory/MEM_PoolTable.h"
#include "Memory/MEM_Root.h"
#include "PM_Font.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "Tracing/CR_Log.h"

namespace
{
// Borrowed from the database, not owned, so it has to be cleared before that object goes away.
const gfxTrainingButtonData* s_keyList = nullptr;
gfxHUDInputSymbolHook s_symbolHook = nullptr;
gfxHUDInvertPitchHook s_invertPitchHook = nullptr;
int32_t s_missingTextures = 0;
// The fonts the HUD loaded itself (a font another part of the game manages is left alone).
bool s_fontLoaded[std::size(gfxHUD_Fonts)] = {};

// The key-list entry of that key name, or null.
const gfxKeyStruct* gfxHUD_FindKey(const crString& keyName)
{
    if (s_keyList == nullptr)
        return nullptr;
    for (const gfxKeyStruct& key : s_keyList->KeyList)
        if (key.name == keyName)
            return &key;
    return nullptr;
}

// The replacement of a known symbol, or false to leave it. binding < 0: the localised text of
// the first matching binding from the symbol's first binding on; else that binding's key name.
bool gfxHUD_SymbolReplacement(const std::string& symbol, const std::vector<crString>& bindings, int32_t binding,
                              std::string* replacement)
{
    if (binding >= 0)
    {
        // The size check keeps the index inside the vector when the signal has fewer bindings than
        // asked for.
        if (binding >= 2 || size_t(binding) >= bindings.size())
            return false;
        const gfxKeyStruct* key = gfxHUD_FindKey(bindings[size_t(binding)]);
        if (key == nullptr)
            return false;
        *replacement = key->name.c_str();
        return true;
    }
    const bool invertPitch = s_invertPitchHook != nullptr && s_invertPitchHook();
    // Binding 0 is passed over for the throttle symbol, and for the pitch symbol while pitch is
    // inverted. With bindings A and B the text then shows B; with A alone there is no replacement.
    const size_t first =
        (symbol == "PlayerControl_Pitch_Keyboard" && invertPitch) || symbol == "PlayerControl_Throttle_Keyboard" ? 1
                                                                                                                 : 0;
    for (size_t i = first; i < bindings.size(); ++i)
    {
        const gfxKeyStruct* key = gfxHUD_FindKey(bindings[i]);
        // A binding whose key is not in the list is skipped, so a later one can still supply the
        // text.
        if (key == nullptr)
            continue;
        // win32Replacement is the localisation key and also the text itself when the lookup comes
        // back empty.
        const crString localised = coLocalisedStrings_GetString(key->win32Replacement.c_str());
        *replacement = localised.size() != 0 ? localised.c_str() : key->win32Replacement.c_str();
        return true;
    }
    return false;
}

// The scan both forms share; the search goes on after an inserted text, so a key text that
// holds a symbol itself is never read again.
void gfxHUD_ReplaceSymbols(crString& text, int32_t binding)
{
    std::string work = text.c_str();
    size_t from = 0;
    while (from < work.size())
    {
        const size_t open = work.find('<', from);
        if (open == std::string::npos)
            break;
        const size_t close = work.find('>', open + 1);
        if (close == std::string::npos)
        {
            from = open + 1;
            continue;
        }
        const std::string symbol = work.substr(open + 1, close - open - 1);
        std::vector<crString> bindings;
        if (s_symbolHook == nullptr || !s_symbolHook(symbol.c_str(), &bindings))
        {
            dsReportError("script", "symbol <%s> does not exist", symbol.c_str());
            // Only the '<' is passed, not the whole span: in "<<Fire>" the first try is the symbol
            // "<Fire", and the scan from index 1 can still find "<Fire>".
            from = open + 1;
            continue;
        }
        std::string replacement;
        if (!gfxHUD_SymbolReplacement(symbol, bindings, binding, &replacement))
        {
            from = open + 1;
            continue;
        }
        // In "Press <Fire> now" with the key text "Space", open is 6 and close is 11; the text
        // becomes "Press Space now" and the scan resumes at 11, just behind the inserted word.
        work = work.substr(0, open) + replacement + work.substr(close + 1);
        from = open + replacement.size();
    }
    text = crString(work.c_str());
}
} // namespace

void gfxHUDImageRegistry::LoadTexturePack()
{
    if (m_pack != nullptr)
        return;
    // The registry may go with its database before the HUD: the pack goes with it.
    SetReleaseHook([](gfxHUDImageRegistry* registry) { registry->ReleaseTexturePack(); });
    const std::pair<uint32_t, uint32_t> sizes = fiAsync_GetChunkSizes(kTexturePackName);
    if (sizes.first == 0 || sizes.second == 0)
    {
        crLog_Fatal("Couldn't find HUD texturepack '%s'", kTexturePackName);
        return;
    }
    m_packBuffer = mem_Allocate(sizes.first);
    m_packVideoMemory = memVram_AllocateAligned(sizes.second, 1);
    m_pack = pmTexturePack_LoadAsync(kTexturePackName, m_packBuffer, m_packVideoMemory, 0);
    // Both buffers are already allocated here; the release frees them and skips the null pack.
    if (m_pack == nullptr)
        ReleaseTexturePack();
}

bool gfxHUDImageRegistry::ResolveImages()
{
    // With no pack, or a failed one, there is nothing to wait for, and the images are looked up in
    // whatever the dictionary holds.
    if (m_pack != nullptr && !pmTexturePack_IsDone(m_pack) && !pmTexturePack_HasFailed(m_pack))
    {
        // The pack arrives only while the file system and the packs are pumped.
        if (fiSystem_IsStarted())
            fiSystem_Update();
        pmTexturePack_UpdateAll();
        // Asked again because the pump may just have finished the load, in which case the images
        // resolve in this same call.
        if (!pmTexturePack_IsDone(m_pack) && !pmTexturePack_HasFailed(m_pack))
            return true;
    }
    for (gfxHUDImage& image : Images)
    {
        pmTexture* texture = pmTextureDictionary_Find(image.TextureName.c_str());
        if (texture == nullptr)
        {
            crLog_ErrorRepeated(++s_missingTextures, "Texture doesn't exist for hud element (%s)",
                                image.TextureName.c_str());
            image.texture = nullptr;
            continue;
        }
        image.Resolve(texture, pmTexture_GetWidth(texture), pmTexture_GetHeight(texture));
    }
    return false;
}

void gfxHUDImageRegistry::ReleaseTexturePack()
{
    // The pack was loaded into the two buffers, so it is destroyed before they are freed.
    if (m_pack != nullptr)
        pmTexturePack_Destroy(m_pack);
    if (m_packBuffer != nullptr)
        mem_Free(m_packBuffer);
    if (m_packVideoMemory != nullptr)
        memVram_Free(m_packVideoMemory);
    // Null members make a repeated release do nothing, which matters because both the HUD
    // manager's destructor and the release hook come here.
    m_pack = nullptr;
    m_packBuffer = nullptr;
    m_packVideoMemory = nullptr;
    for (gfxHUDImage& image : Images)
        image.texture = nullptr;
}

void gfxHUD_LoadFont(int32_t index)
{
    // Leaving early keeps the font's flag false, so gfxHUD_ReleaseFonts will not drop a font that
    // was loaded elsewhere.
    if (index < 0 || index >= int32_t(std::size(gfxHUD_Fonts)) || !pmFont_AreManagedFontsStarted() ||
        pmFont_IsManagedFont(gfxHUD_Fonts[index].name))
        return;
    pmFont* font = pmFont_LoadFile(gfxHUD_Fonts[index].file);
    if (font == nullptr)
        return;
    pmFont_ManageFont(font, gfxHUD_Fonts[index].name);
    s_fontLoaded[index] = true;
}

void gfxHUD_LoadFonts()
{
    for (int32_t i = 0; i < int32_t(std::size(gfxHUD_Fonts)); ++i)
        gfxHUD_LoadFont(i);
}

void gfxHUD_ReleaseFonts()
{
    for (size_t i = 0; i < std::size(gfxHUD_Fonts); ++i)
    {
        const gfxHUDFont& font = gfxHUD_Fonts[i];
        // The flag alone is not enough: the font system may have stopped, or the name been
        // unmanaged, since the load.
        if (!s_fontLoaded[i] || !pmFont_AreManagedFontsStarted() || !pmFont_IsManagedFont(font.name))
            continue;
        s_fontLoaded[i] = false;
        // Unmanaging drops the font's one reference, which destroys it.
        pmFont_UnmanageFont(font.name);
    }
}

void gfxHUD_FetchKeyList()
{
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    const dbFolder* root = objects != nullptr ? objects->GetRootFolder() : nullptr;
    const dbFolder* folder = root != nullptr ? root->FindFolder("global/training") : nullptr;
    dbNamedObject* object = folder != nullptr ? folder->FindObject("Win32Mapping") : nullptr;
    // The type check makes the static_cast valid; if any step of the lookup fails, s_keyList keeps
    // its former value.
    if (object != nullptr && object->GetObjectType() != nullptr &&
        object->GetObjectType()->IsA(gfxTrainingButtonData::GetStaticObjectType()))
        s_keyList = static_cast<const gfxTrainingButtonData*>(object);
}

void gfxHUD_ClearKeyList() { s_keyList = nullptr; }

void gfxHUD_SetInputSymbolHooks(gfxHUDInputSymbolHook symbols, gfxHUDInvertPitchHook invertPitch)
{
    s_symbolHook = symbols;
    s_invertPitchHook = invertPitch;
}

void gfxHUD_ReplaceInputSymbols(crString& text) { gfxHUD_ReplaceSymbols(text, -1); }

void gfxHUD_ReplaceInputSymbolsByBinding(crString& text, int32_t binding)
{
    // The shared scan takes a negative binding as a request for localised text, so negatives
    // become 2, which gfxHUD_SymbolReplacement refuses, and the symbols stay as written.
    gfxHUD_ReplaceSymbols(text, binding < 0 ? 2 : binding);
}
