#pragma once
// The HUD's pictures (the image registry over the texture pack "hud/hud.texpack.w32.chunk"),
// its fonts, and the replacement of input symbols such as "<PlayerControl_FocusCamera>" in
// texts by the name of the key bound to that input.

#include <cstdint>
#include <vector>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

class dbObjectType;
struct pmTexture;
struct pmTexturePack;

class gfxHUDImage
{
public:
    crString Name;
    crString TextureName;
    // Texels of the texture: x, y, width, height.
    maVector4D UV = maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
    // Resolved once the pack has loaded.
    pmTexture* texture = nullptr;
    float uL = 0.0f, vT = 0.0f, uR = 0.0f, vB = 0.0f;

    // The texture coordinates of UV on a texture of that size.
    void Resolve(pmTexture* found, uint32_t width, uint32_t height);
};

class gfxHUDImageRegistry : public dbNamedObject, public crSingleton<gfxHUDImageRegistry>
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    static constexpr const char* kTexturePackName = "hud/hud.texpack.w32.chunk";

    gfxHUDImageRegistry() = default;
    ~gfxHUDImageRegistry() override;

    // Starts loading the pack; a missing pack is fatal.
    void LoadTexturePack();
    // True while the pack is still loading; then resolves every image once.
    bool ResolveImages();
    // Exact, case-sensitive; null when none.
    gfxHUDImage* FindImage(const crString& name) const;
    void ReleaseTexturePack();
    const pmTexturePack* GetTexturePack() const { return m_pack; }

    // The database makes and frees the one registry.
    static dbNamedObject* CreateFromDatabase(dbObjectType* type, void* memory, void* user);
    static void DestroyFromDatabase(dbNamedObject* object, bool inPlace);
    // What the destructor calls to release a loaded pack (set by the loading side).
    static void SetReleaseHook(void (*hook)(gfxHUDImageRegistry*));

    dbVector<gfxHUDImage> Images;

private:
    pmTexturePack* m_pack = nullptr;
    void* m_packBuffer = nullptr;
    void* m_packVideoMemory = nullptr;
};

struct gfxKeyStruct
{
    crString name;
    uint8_t keyChar = 0;
    crString win32Replacement;
};

class gfxTrainingButtonData : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    dbVector<gfxKeyStruct> KeyList;
};

// The HUD fonts: managed name and file.
struct gfxHUDFont
{
    const char* name;
    const char* file;
};
constexpr gfxHUDFont gfxHUD_Fonts[] = {{"BlocExtCondTT", "fonts/blc69__u.font"},
                                       {"Calibri", "fonts/calibri.font"},
                                       {"Magda-Plain", "fonts/magda_qln_64.font"},
                                       {"InformTT", "fonts/informtt.font"}};
// One loader step per font (index 0 to 3); a font already managed is kept.
void gfxHUD_LoadFont(int32_t index);
void gfxHUD_LoadFonts();
void gfxHUD_ReleaseFonts();

// "global/training/Win32Mapping" as the key list (kept while the HUD lives).
void gfxHUD_FetchKeyList();
void gfxHUD_ClearKeyList();

// What the input side answers for a symbol: false when no signal has that name, else the key
// name of each of the signal's bindings, in binding order.
typedef bool (*gfxHUDInputSymbolHook)(const char* symbol, std::vector<crString>* bindingKeys);
// The current profile's invert-pitch flag.
typedef bool (*gfxHUDInvertPitchHook)();
void gfxHUD_SetInputSymbolHooks(gfxHUDInputSymbolHook symbols, gfxHUDInvertPitchHook invertPitch);

// Every "<symbol>" of a known input with a bound key in the key list becomes the key's
// localised text; other symbols stay (unknown ones are reported on channel "script").
void gfxHUD_ReplaceInputSymbols(crString& text);
// The same with the key's own name for one binding (0 or 1).
void gfxHUD_ReplaceInputSymbolsByBinding(crString& text, int32_t binding);
