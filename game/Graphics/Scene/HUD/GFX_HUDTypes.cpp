// The HUD's database types: element definitions, the image registry with its image records,
// and the key list of the input symbols. Linked into the game and into the database tool.
#include <new>

#include "Database/DB_Registration.h"
#include "Graphics/Scene/HUD/GFX_HUDElement.h"
#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "Graphics/Scene/HUD/GFX_MultiplayerScoreboardConfig.h"
#include "Graphics/Scene/HUD/GFX_NetworkMessageLogConfig.h"

namespace
{
// Both pointers stay null until their setters run, and the code that uses them checks for that, so
// this code works with neither hook installed.
void (*s_settingsChanged)() = nullptr;
void (*s_releasePack)(gfxHUDImageRegistry*) = nullptr;

// Any live edit of the colours or floats of one definition makes every element read again.
void gfxHUDElementDef_OnSettingsChanged(const dbAttributeChangeInfo*)
{
    // With no hook installed, an edit still changes the definition but nothing is told about it.
    // The hook gets no argument, so its receiver can't tell which definition changed.
    if (s_settingsChanged != nullptr)
        s_settingsChanged();
}
} // namespace

DB_REGISTER_CLASS(gfxHUDElementDef, dbNamedObject)
{
    DB_ATTRIBUTE(ClassName);
    DB_ATTRIBUTE(Type);
    DB_ATTRIBUTE(Position_Normal);
    DB_ATTRIBUTE(Position_Widescreen);
    DB_ATTRIBUTE(Size_Normal);
    DB_ATTRIBUTE(Size_Widescreen);
    // Only Colors and Floats carry the notification; an edit of any other attribute here doesn't
    // reach the settings hook.
    DB_ATTRIBUTE_NOTIFY(Colors, &gfxHUDElementDef_OnSettingsChanged);
    DB_ATTRIBUTE_NOTIFY(Floats, &gfxHUDElementDef_OnSettingsChanged);
    DB_ATTRIBUTE(Images);
    DB_ATTRIBUTE(Strings);
}

DB_REGISTER_STRUCT(gfxHUDImage)
{
    DB_ATTRIBUTE(Name);
    DB_ATTRIBUTE(TextureName);
    DB_ATTRIBUTE(UV);
}

// This registration names its own create and destroy functions because the type is a singleton:
// creation has to record the instance, and a second creation has to be reported.
DB_REGISTRATION_BODY(gfxHUDImageRegistry, "gfxHUDImageRegistry", &gfxHUDImageRegistry::CreateFromDatabase,
                     &gfxHUDImageRegistry::DestroyFromDatabase, dbReg.template Base<dbNamedObject>())
{
    DB_ATTRIBUTE(Images);
}

DB_REGISTER_STRUCT(gfxKeyStruct)
{
    DB_ATTRIBUTE(name);
    DB_ATTRIBUTE(keyChar);
    DB_ATTRIBUTE(win32Replacement);
}

DB_REGISTER_CLASS(gfxTrainingButtonData, dbNamedObject)
{
    DB_ATTRIBUTE(KeyList);
}

// Registered with explicit create and destroy functions for the same reason as the image registry:
// the loaded record must become the singleton instance.
DB_REGISTRATION_BODY(NetworkMessageLogConfig, "NetworkMessageLogConfig", &NetworkMessageLogConfig::CreateFromDatabase,
                     &NetworkMessageLogConfig::DestroyFromDatabase, dbReg.template Base<dbNamedObject>())
{
    DB_ATTRIBUTE(Scale1);
    DB_ATTRIBUTE(Scale2);
    DB_ATTRIBUTE(Location);
    DB_ATTRIBUTE(OffsetY);
    DB_ATTRIBUTE(WidenX);
    DB_ATTRIBUTE(ColorForegroundWeWereKilled);
    DB_ATTRIBUTE(ColorForegroundWeAreKiller);
    DB_ATTRIBUTE(ColorForegroundTeamMemberIsKiller);
    DB_ATTRIBUTE(ColorForegroundTeamMemberWasKilled);
    DB_ATTRIBUTE(ColorForegroundSomeoneKilled);
    DB_ATTRIBUTE(ColorForegroundGenericMessage);
    DB_ATTRIBUTE(ColorBackgroundWeWereKilled);
    DB_ATTRIBUTE(ColorBackgroundWeAreKiller);
    DB_ATTRIBUTE(ColorBackgroundTeamMemberIsKiller);
    DB_ATTRIBUTE(ColorBackgroundTeamMemberWasKilled);
    DB_ATTRIBUTE(ColorBackgroundSomeoneKilled);
    DB_ATTRIBUTE(ColorBackgroundGenericMessage);
}

DB_REGISTRATION_BODY(MultiplayerScoreboardHUDConfig, "MultiplayerScoreboardHUDConfig",
                     &MultiplayerScoreboardHUDConfig::CreateFromDatabase, &MultiplayerScoreboardHUDConfig::DestroyFromDatabase,
                     dbReg.template Base<dbNamedObject>())
{
    DB_ATTRIBUTE(Position);
    DB_ATTRIBUTE(FontScale);
    DB_ATTRIBUTE(BetweenLineScale);
    DB_ATTRIBUTE(AfterGameInfoScale);
    DB_ATTRIBUTE(WarningThreshold);
    DB_ATTRIBUTE(PlayerColor);
    DB_ATTRIBUTE(BackgroundFeather);
    DB_ATTRIBUTE(BackgroundColor);
    DB_ATTRIBUTE(BorderSize);
    DB_ATTRIBUTE(BorderColor);
    DB_ATTRIBUTE(ColorAlpha);
}

dbObjectType* gfxHUDElementDef::GetStaticObjectType() { return dbClassTypeCache<gfxHUDElementDef>::Get(); }
dbObjectType* gfxHUDImageRegistry::GetStaticObjectType() { return dbClassTypeCache<gfxHUDImageRegistry>::Get(); }
dbObjectType* gfxTrainingButtonData::GetStaticObjectType()
{
    return dbClassTypeCache<gfxTrainingButtonData>::Get();
}

// Holds one hook only: a later call replaces the earlier one, and null switches the notification
// off.
void gfxHUDElementDef_SetSettingsChangedHook(void (*hook)()) { s_settingsChanged = hook; }

// Turns the pixel rectangle in UV (x, y, width, height) into texture coordinates. For example, UV
// (64, 32, 128, 64) in a 256 x 128 texture gives uL 0.25, vT 0.25, uR 0.75 and vB 0.75. UV itself
// is left as it was, so the call can be repeated with another texture or size.
void gfxHUDImage::Resolve(pmTexture* found, uint32_t width, uint32_t height)
{
    texture = found;
    // A size of 0 is replaced by 1 to avoid dividing by zero; the coordinates then keep their
    // pixel values.
    const float w = width != 0 ? float(width) : 1.0f;
    const float h = height != 0 ? float(height) : 1.0f;
    uL = UV.x / w;
    vT = UV.y / h;
    uR = (UV.x + UV.z) / w;
    vB = (UV.y + UV.w) / h;
}

void gfxHUDImageRegistry::SetReleaseHook(void (*hook)(gfxHUDImageRegistry*)) { s_releasePack = hook; }

// Builds the registry in the caller's memory when some is given, otherwise on the heap.
// DestroyFromDatabase must be told which of the two applied through inPlace.
dbNamedObject* gfxHUDImageRegistry::CreateFromDatabase(dbObjectType*, void* memory, void*)
{
    // The check comes before construction, while GetInstance can still only mean an earlier
    // registry.
    if (GetInstance() != nullptr)
        crSingleton_ReportCreatedTwice();
    gfxHUDImageRegistry* registry = memory != nullptr ? ::new (memory) gfxHUDImageRegistry() : new gfxHUDImageRegistry();
    SetInstance(registry);
    return registry;
}

// Counterpart of CreateFromDatabase. In place, only the destructor runs and the storage stays with
// its owner; otherwise delete also frees it. A null object is ignored.
void gfxHUDImageRegistry::DestroyFromDatabase(dbNamedObject* object, bool inPlace)
{
    if (object == nullptr)
        return;
    gfxHUDImageRegistry* registry = static_cast<gfxHUDImageRegistry*>(object);
    if (inPlace)
        registry->~gfxHUDImageRegistry();
    else
        delete registry;
}

gfxHUDImageRegistry::~gfxHUDImageRegistry()
{
    // The pack is released first, while the registry's members are still alive and the hook can
    // read them. Without a pack or a hook nothing is called.
    if (m_pack != nullptr && s_releasePack != nullptr)
        s_releasePack(this);
    // Only the registry that is the current instance clears the pointer, so destroying another one
    // doesn't unregister the one in use.
    if (GetInstance() == this)
        SetInstance(nullptr);
}

// Linear search; with duplicate names the first entry wins, and an unknown name gives null. The
// result points into Images, so it is valid only as long as that array keeps its elements in
// place.
gfxHUDImage* gfxHUDImageRegistry::FindImage(const crString& name) const
{
    for (const gfxHUDImage& image : Images)
        if (image.Name == name)
            return const_cast<gfxHUDImage*>(&image);
    return nullptr;
}

dbObjectType* NetworkMessageLogConfig::GetStaticObjectType()
{
    return dbClassTypeCache<NetworkMessageLogConfig>::Get();
}

// Same scheme as the image registry: placement into given memory or a heap object, then
// registration as the instance. The type and user arguments are not read, which lets Ensure pass
// null for them.
dbNamedObject* NetworkMessageLogConfig::CreateFromDatabase(dbObjectType*, void* memory, void*)
{
    if (GetInstance() != nullptr)
        crSingleton_ReportCreatedTwice();
    NetworkMessageLogConfig* config =
        memory != nullptr ? ::new (memory) NetworkMessageLogConfig() : new NetworkMessageLogConfig();
    SetInstance(config);
    return config;
}

void NetworkMessageLogConfig::DestroyFromDatabase(dbNamedObject* object, bool inPlace)
{
    if (object == nullptr)
        return;
    NetworkMessageLogConfig* config = static_cast<NetworkMessageLogConfig*>(object);
    if (inPlace)
        config->~NetworkMessageLogConfig();
    else
        delete config;
}

// Returns the existing config, or makes one with its default values when none has been loaded. The
// null memory argument selects the heap branch, so such a config has to be destroyed with inPlace
// false.
NetworkMessageLogConfig* NetworkMessageLogConfig::Ensure()
{
    if (GetInstance() == nullptr)
        CreateFromDatabase(nullptr, nullptr, nullptr);
    return GetInstance();
}

NetworkMessageLogConfig::~NetworkMessageLogConfig()
{
    // Leaves the pointer alone when another config is the current instance.
    if (GetInstance() == this)
        SetInstance(nullptr);
}

dbObjectType* MultiplayerScoreboardHUDConfig::GetStaticObjectType()
{
    return dbClassTypeCache<MultiplayerScoreboardHUDConfig>::Get();
}

// Until this has run GetInstance has no config to return, and the scoreboard's LayOut then draws
// nothing.
dbNamedObject* MultiplayerScoreboardHUDConfig::CreateFromDatabase(dbObjectType*, void* memory, void*)
{
    if (GetInstance() != nullptr)
        crSingleton_ReportCreatedTwice();
    MultiplayerScoreboardHUDConfig* config =
        memory != nullptr ? ::new (memory) MultiplayerScoreboardHUDConfig() : new MultiplayerScoreboardHUDConfig();
    SetInstance(config);
    return config;
}

// inPlace must match how the config was created: true for memory handed in by the caller, false
// for a heap object.
void MultiplayerScoreboardHUDConfig::DestroyFromDatabase(dbNamedObject* object, bool inPlace)
{
    if (object == nullptr)
        return;
    MultiplayerScoreboardHUDConfig* config = static_cast<MultiplayerScoreboardHUDConfig*>(object);
    if (inPlace)
        config->~MultiplayerScoreboardHUDConfig();
    else
        delete config;
}

MultiplayerScoreboardHUDConfig::~MultiplayerScoreboardHUDConfig()
{
    // After this the scoreboard finds no config and stops drawing, instead of reading a destroyed
    // one.
    if (GetInstance() == this)
        SetInstance(nullptr);
}
