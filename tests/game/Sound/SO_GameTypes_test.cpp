// The game's sound records: defaults, weapon kinds, the attribute order each type registers,
// the engine record's live-edit notice, and records read from damaged XML.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Database/DB_TreeFixture.h"
#include "Database/DB_TypeManager.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/Records/SO_GameSettings.h"
#include "Sound/Records/SO_PlaneType.h"
#include "Sound/Records/SO_ShipType.h"
#include "Sound/Records/SO_WeaponType.h"
#include "TW_TestSupport.h"

namespace
{
// The base fixture supplies the type manager, the object manager and the root folder that the
// tests below share.
class SoundRecords : public tdbFixture
{
protected:
    // Lists a type's attribute names in the order the registry holds them at the time of the call;
    // an unknown type gives an empty list. It reads through the fixture's types pointer, so the
    // order test can aim it at a fresh registry by changing that pointer.
    std::vector<std::string> Attributes(const char* type)
    {
        std::vector<std::string> names;
        dbObjectType* found = types->FindObjectType(type);
        if (found == nullptr)
            return names;
        found->Resolve();
        for (size_t i = 0; i < found->GetAttributeCount(); ++i)
            names.push_back(found->GetAttribute(i)->GetName());
        return names;
    }
};

// Defaults are checked twice, on a record built directly and on one made through the type manager,
// because records loaded from the database come by the second route and must start out the same.
TEST_F(SoundRecords, NewSettingsHoldTheirDefaults)
{
    soGameSettings settings;
    // A new setting whose default is 0 belongs in this list. The ones that start at another value
    // are checked one by one below: both fade lengths at 1 and one volume at 0.5.
    const float zeros[] = {
        settings.m_soDamageComponent_DamagePlaybackDelay, settings.m_soPlaneCommon_TimeBetweenGroundHits,
        settings.soPlaneCommon_RicochetProbability, settings.soPlaneCommon_MaxPlayerHitAttenuation,
        settings.soPrimaryWeapon_MaxAttackPlayerAttenuation, settings.soProjectileManager_MaxProjectileVerticalVelocity,
        settings.soProjectileManager_MaxProjectileDescentFrequencyFraction, settings.soSoundManager_MaxCameraDopplerVelocity,
        settings.soPrimaryWeapon_CeaseFireFadeTime, settings.soFlybyManager_TriggerRadius,
        settings.soFlybyManager_TriggerDelay, settings.m_soSpeechManager_BanterCooldownTime,
        settings.soSpeechManager_OnSpeechEffectDuckPercent, settings.soSpeechManager_OnSpeechMusicDuckPercent,
        settings.soSpeechManager_OnSpeechBanterDuckPercent, settings.soSpeechManager_VolumeRampLength,
        settings.soAceKill_MinimumFrequency, settings.soAceKill_MinimumInTheZoneFrequency,
        settings.soSoundManager_SpeechFinalVolumeMix, settings.soSoundManager_MusicFinalVolumeMix,
        settings.soSoundManager_EffectFinalVolumeMix, settings.soAceKill_InAceKillBanterVolume,
        settings.soAceKill_InAceKillMusicVolume,
    };
    for (float value : zeros)
        EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(settings.soSoundManager_FadeInLength, 1.0f);
    EXPECT_EQ(settings.soSoundManager_FadeOutLength, 1.0f);
    EXPECT_EQ(settings.soAceKill_InAceKillEffectVolume, 0.5f);
    EXPECT_FALSE(settings.soPlaneEffectsHandler_CockpitsEnabled);
    for (const crString* text : {&settings.soSoundManager_FmodEffectProject, &settings.soSoundManager_FmodFilterProject,
                                 &settings.soEnvironmentEffectsManager_WindEffectPath,
                                 &settings.soEnvironmentEffectsManager_RainEffectPath,
                                 &settings.soEnvironmentEffectsManager_SnowEffectPath})
        EXPECT_TRUE(text->empty());
    EXPECT_EQ(settings.soOcean_SoundProperties, nullptr);
    EXPECT_EQ(settings.soFlybyManager_SoundProperties, nullptr);
    // The database makes them the same way.
    soGameSettings* made = Make<soGameSettings>(nullptr, "GameSettings");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->soAceKill_InAceKillEffectVolume, 0.5f);
    EXPECT_EQ(made->soSoundManager_FadeInLength, 1.0f);
    types->FindObjectType("soGameSettings")->DestroyInstance(made, false);
}

// The kinds are written as plain numbers, so reordering the enum fails here even though code that
// uses its names would still compile.
TEST_F(SoundRecords, EachWeaponTypeKnowsItsKind)
{
    struct Case
    {
        const char* type;
        int32_t kind;
    };
    for (const Case& c : {Case{"soRocketWeaponType", 0}, Case{"soBombWeaponType", 1}, Case{"soTorpedoWeaponType", 2},
                          Case{"soGunWeaponType", 3}, Case{"soWeaponType", 4}})
    {
        SCOPED_TRACE(c.type);
        dbObjectType* type = types->FindObjectType(c.type);
        ASSERT_NE(type, nullptr);
        // The cast gives null if the type manager makes something that is not a weapon record, so
        // a type name bound to the wrong class is caught before its kind is read.
        auto* made = dynamic_cast<soWeaponType*>(types->CreateObject(c.type, "w"));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetWeaponKind(), c.kind);
        // Kind 4 is the base type itself, so only the four derived types are asked for their base
        // name.
        if (c.kind != 4)
        {
            EXPECT_STREQ(type->GetBaseTypeName(), "soWeaponType");
        }
        type->DestroyInstance(made, false);
    }
    soGunWeaponType gun;
    SNV::SoundProperties fire;
    SNV::SoundProperties jammed;
    gun.Fire_Properties = &fire;
    gun.Jammed_Properites = &jammed;
    // Any index without a sound gives null, including the none value, the count just past the last
    // sound and a negative number, so callers may pass an index unchecked but must test the
    // result.
    EXPECT_EQ(gun.GetSound(soGunWeaponType::Sound_None), nullptr);
    EXPECT_EQ(gun.GetSound(soGunWeaponType::Sound_Fire), &fire);
    EXPECT_EQ(gun.GetSound(soGunWeaponType::Sound_Jammed), &jammed);
    EXPECT_EQ(gun.GetSound(soGunWeaponType::Sound_Count), nullptr);
    EXPECT_EQ(gun.GetSound(-1), nullptr);
    // Locals are destroyed in reverse order, so both sound records go before the gun. Clearing the
    // pointers keeps the gun from holding dead addresses when its own destructor runs.
    gun.Fire_Properties = nullptr;
    gun.Jammed_Properites = nullptr;
}

// The comparison is of whole lists, so an attribute that is added, removed, renamed or moved fails
// it. The two longest types, the settings and the damage record, are checked by their count and a
// few chosen positions instead.
TEST_F(SoundRecords, AttributesAreRegisteredInTheirOrder)
{
    struct Case
    {
        const char* type;
        std::vector<std::string> attributes;
    };
    // The names are the registered text, letter for letter, Jammed_Properites included. Data
    // refers to attributes by this text, so changing a spelling here and in the record would cut
    // off files that use the old one.
    const Case cases[] = {
        {"soShipType", {"Alarm_Properties", "Engine_Properties", "DamageType"}},
        {"soVehicleType", {"Engine_Properties", "DamageType"}},
        {"soPlaneType",
         {"WindEventPath", "DiveEventPath", "ClimbEventPath", "PlaneEngineType", "DamageType", "AI_EngineEventPath",
          "DiveCreak_Properties", "Flyby_Properties"}},
        {"soPlaneEngineType",
         {"RPMFractionMinimum", "RPMFractionMinimumInAir", "RPMSmooth", "LoadDefault", "LoadSmooth", "LoadScale",
          "ThrottleMaxRPM", "ThrottleTimeToMaxRPM", "ThrottleAttackRate", "ThrottleDecayRate", "LoadDecayTime",
          "LoadMinMaxVariation", "LoadFullThrottleAttackTime", "Backfire_Properties", "Startup_Properties",
          "EngineEventPath", "WarSpeed_Properties"}},
        {"soGunWeaponType", {"Fire_Properties", "Shot_Properties", "Mechanics_Properties", "Jammed_Properites", "Markers"}},
        {"soTorpedoWeaponType", {"OnRelease_Properties", "OnDescent_Properties", "OnSubmerge_Properties"}},
        {"soRocketWeaponType", {"OnFired_Properties", "OnFlight_Properties"}},
        {"soBombWeaponType", {"OnRelease_Properties", "OnDescent_Properties"}},
        {"soWeaponType", {}},
    };
    // A fresh registry holds every class's attributes in registration order until it sorts them;
    // it is made in a child process, so that this process keeps its own.
    EXPECT_EXIT(
        {
            dbTypeManager::Shutdown();
            types = dbTypeManager::Instance();
            dbStaticRegistration_RunAll();
            std::string mismatches;
            auto check = [&mismatches](const char* type, const std::vector<std::string>& actual,
                                       const std::vector<std::string>& expected) {
                // This runs in the child process, where a failed test assertion would not reach
                // the parent. Differences are therefore gathered as text, and the exit code alone
                // carries the verdict: 0 when the text is empty, 1 otherwise.
                if (actual == expected)
                    return;
                // The text gives the order actually found, one line per type, and the checks go on
                // after a difference, so a single run shows every list that has changed.
                mismatches += std::string(type) + ":";
                for (const std::string& name : actual)
                    mismatches += " " + name;
                mismatches += "\n";
            };
            for (const Case& c : cases)
                check(c.type, Attributes(c.type), c.attributes);
            const std::vector<std::string> settings = Attributes("soGameSettings");
            if (settings.size() != 34 || settings.front() != "m_soDamageComponent_DamagePlaybackDelay" ||
                settings[7] != "soSoundManager_FmodEffectProject" || settings[15] != "soPlaneEffectsHandler_CockpitsEnabled" ||
                settings.back() != "soAceKill_InAceKillEffectVolume")
                check("soGameSettings", settings, {});
            const std::vector<std::string> damage = Attributes("soDamageType");
            if (damage.size() != 12 || damage.front() != "DamageRicochet_Properties" ||
                damage[4] != "Player_DamageWood_Cannon_Properties" || damage.back() != "DamageFlak_Properties")
                check("soDamageType", damage, {});
            std::fputs(mismatches.c_str(), stderr);
            std::exit(mismatches.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Each attribute is set from text, as a live edit would do it, and the log is searched for the
// notice. Tuning numbers must be announced; the sound reference and the event path must change
// without one.
TEST_F(SoundRecords, OnlyTheEngineTuningNumbersAnnounceLiveEdits)
{
    twScopedEnvironment environment{{"tarnwing", "-audio"}};
    // The notification switch belongs to the type manager and not to this test, so its former
    // value is kept here and put back at the end.
    const bool notifying = types->GetChangeNotification();
    types->SetChangeNotification(true);
    soPlaneEngineType* engine = Make<soPlaneEngineType>(root, "Engine");
    ASSERT_NE(engine, nullptr);
    struct Case
    {
        const char* attribute;
        const char* value;
        bool announced;
    };
    for (const Case& c : {Case{"ThrottleDecayRate", "0.25", true}, Case{"LoadScale", "2", true},
                          Case{"Backfire_Properties", "", false}, Case{"EngineEventPath", "TrwSounds/Plane/Engine/Piston", false}})
    {
        SCOPED_TRACE(c.attribute);
        // A fresh capture for each case keeps an earlier notice from being counted for a later
        // attribute.
        twLogCapture log;
        dbAttributeType* attribute = engine->GetObjectType()->FindAttribute(c.attribute);
        ASSERT_NE(attribute, nullptr);
        attribute->SetFromText(engine, c.value, nullptr);
        const std::string expected =
            std::string("soPlaneEngineType: Received database real-time-update for attribute <") + c.attribute + ">.";
        // The comparison works both ways: a missing notice fails the first two cases, and an
        // unexpected one fails the last two.
        EXPECT_EQ(log.Text().find(expected) != std::string::npos, c.announced) << log.Text();
    }
    // The edit must also reach the field, not just the log. 0.25 has an exact float form, so plain
    // equality is enough.
    EXPECT_EQ(engine->ThrottleDecayRate, 0.25f);
    types->SetChangeNotification(notifying);
}

// The references form a chain: the ship points to the damage record, which points to the hit
// sound, and the ship's alarm points to that same sound. References in the text are paths from the
// root with a leading slash, which the lookups below leave out.
TEST_F(SoundRecords, RecordsReadFromXmlResolveTheirReferences)
{
    const char* document =
        "<dbFolder name=\"sound\">"
        "<dbNamedObject name=\"Hit\" type=\"SoundProperties\" />"
        "<dbNamedObject name=\"Damage\" type=\"soDamageType\"><dbAttribute name=\"DamageFlak_Properties\" value=\"/sound/Hit\" />"
        "</dbNamedObject>"
        "<dbNamedObject name=\"Ship\" type=\"soShipType\"><dbAttribute name=\"DamageType\" value=\"/sound/Damage\" />"
        "<dbAttribute name=\"Alarm_Properties\" value=\"/sound/Hit\" /></dbNamedObject>"
        "<dbNamedObject name=\"Gun\" type=\"soGunWeaponType\"><dbVector name=\"Markers\" size=\"2\">"
        "<dbVectorElement value=\"120\" /><dbVectorElement value=\"480\" /></dbVector></dbNamedObject>"
        "</dbFolder>";
    dbFolder* out = nullptr;
    // The document is read into the root, so its outer folder becomes /sound, which is what the
    // references inside it rely on.
    ASSERT_TRUE(dbXmlObjectReader_ReadString(types, root, document, &out, false));
    auto* hit = dynamic_cast<SNV::SoundProperties*>(objects->FindObjectByPath("sound/Hit"));
    auto* ship = dynamic_cast<soShipType*>(objects->FindObjectByPath("sound/Ship"));
    auto* gun = dynamic_cast<soGunWeaponType*>(objects->FindObjectByPath("sound/Gun"));
    ASSERT_NE(hit, nullptr);
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(gun, nullptr);
    // Comparing addresses shows that the reference leads to the very object in the folder and not
    // to a copy.
    EXPECT_EQ(ship->Alarm_Properties, hit);
    ASSERT_NE(ship->DamageType, nullptr);
    EXPECT_EQ(ship->DamageType->DamageFlak_Properties, hit);
    // An attribute the text does not mention stays null.
    EXPECT_EQ(ship->Engine_Properties, nullptr);
    ASSERT_EQ(gun->Markers.size(), 2u);
    // The elements keep the order of the text, so the second one is 480.
    EXPECT_EQ(gun->Markers[1], 480u);
    EXPECT_EQ(gun->GetWeaponKind(), soWeaponKind_Gun);
}

// Every document must be noticed in some way, and a field whose value cannot be used must keep
// what the constructor gave it.
TEST_F(SoundRecords, DamagedRecordsAreReportedAndLeaveTheirDefaults)
{
    const char* const documents[] = {
        // Text for a number.
        "<dbNamedObject name=\"a\" type=\"soGameSettings\"><dbAttribute name=\"soSoundManager_FadeInLength\" value=\"slow\" />"
        "</dbNamedObject>",
        // A reference to nothing.
        "<dbNamedObject name=\"b\" type=\"soPlaneType\"><dbAttribute name=\"PlaneEngineType\" value=\"/nowhere/Engine\" />"
        "</dbNamedObject>",
        // Cut short.
        "<dbNamedObject name=\"d\" type=\"soShipType\"><dbAttribute name=\"Alarm",
        // A marker that is no number.
        "<dbNamedObject name=\"e\" type=\"soGunWeaponType\"><dbVector name=\"Markers\" size=\"1\">"
        "<dbVectorElement value=\"-x\" /></dbVector></dbNamedObject>",
    };
    for (const char* document : documents)
    {
        SCOPED_TRACE(document);
        // The capture is new for each document, so a report about one cannot hide silence about
        // the next.
        twLogCapture log;
        dbFolder* folder = root->CreateFolderPath("bad");
        dbFolder* out = nullptr;
        const bool read = dbXmlObjectReader_ReadString(types, folder, document, &out, false);
        // Either sign is enough: the read may fail, or it may succeed with something in the log.
        // Only a silent success is an error.
        EXPECT_FALSE(read && log.Text().empty());
        // The reader may drop a damaged record altogether, so its fields are checked only if it
        // exists. Unreadable text must leave the fade length at its default of 1 and not turn it
        // into 0.
        if (auto* settings = dynamic_cast<soGameSettings*>(objects->FindObjectByPath("bad/a")))
        {
            EXPECT_EQ(settings->soSoundManager_FadeInLength, 1.0f);
        }
        if (auto* plane = dynamic_cast<soPlaneType*>(objects->FindObjectByPath("bad/b")))
        {
            // A path that leads nowhere leaves the reference null, so code using a plane record
            // has to allow for one without an engine.
            EXPECT_EQ(plane->PlaneEngineType, nullptr);
        }
        // Emptying the database lets the next document start with a new bad folder, free of the
        // records just read.
        objects->Clear();
    }
    // A field the record does not have is passed over; the record keeps its defaults.
    dbFolder* out = nullptr;
    // Unlike the damage above, an unknown attribute does not make the read fail, so data holding a
    // field the record lacks still loads.
    EXPECT_TRUE(dbXmlObjectReader_ReadString(
        types, root->CreateFolderPath("old"),
        "<dbNamedObject name=\"c\" type=\"soVehicleType\"><dbAttribute name=\"Turbo\" value=\"1\" /></dbNamedObject>",
        &out, false));
    auto* vehicle = dynamic_cast<soVehicleType*>(objects->FindObjectByPath("old/c"));
    ASSERT_NE(vehicle, nullptr);
    EXPECT_EQ(vehicle->Engine_Properties, nullptr);
    EXPECT_EQ(vehicle->DamageType, nullptr);
}
} // namespace
