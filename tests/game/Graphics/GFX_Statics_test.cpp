// What the engine's and the game's graphics modules build before the program entry, checked
// once over both catalogues: type records and their bases, the named tables, the registered
// database types with their attributes and enumerations, the camera statics and the start
// values. A module built later adds its rows to these tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Cityscape/Renderer/SL_CityScapeImpostor.h"
#include "Cityscape/Renderer/SL_CityScapeModelEntry.h"
#include "Cityscape/Renderer/SL_CityScapeRenderBin.h"
#include "Database/DB_EnumType.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Database/FW_DataDefinition.h"
#include "DebugTweaker/FW_DebugElement.h"
#include "DebugTweaker/FW_RemoteDebugSession.h"
#include "Effects/System/SL_EffectTypeRecords.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraBlender.h"
#include "Graphics/Simulation/Cameras/GFX_CameraModifiers.h"
#include "PHY_Shape.h"
#include "Particles/Modules/SL_ModuleXMacro.h"
#include "SL_Primitive.h"

namespace
{
// One expected type record. The row owns nothing: the text and the record it points at must stay
// alive as long as the row is in use.
struct StRecordRow
{
    // Must match the record's own name exactly. It also labels the failure output for the row.
    const char* name;
    // Null when a lookup found no record, which TypeRecordsNameTheirBases reports as a failure.
    const utlRTTI* record;
    const char* base;   // null for a root record
};

// Gathers the rows from three sources: records reachable as statics or through an accessor, effect
// records looked up by name, and particle module records looked up by class id. A failed lookup is
// not filtered out here, so it stays in the list as a null record for the test to catch.
std::vector<StRecordRow> StTypeRecords()
{
    // Looks a record up by its name. The base is left null because the loop further down takes
    // only the record from the result and the base from its own table.
    const auto effect = [](const char* name) { return StRecordRow{name, slEffectTypeRecord_Find(name), nullptr}; };
    // These rows state the direct base only, so phyShapeSphere names phyShape and not
    // sfSerialisable, which is one level further up.
    std::vector<StRecordRow> rows = {
        {"fwRemoteDebugSession", &fwRemoteDebugSession::SessionTypeInfo(), "fwDebugNode"},
        {"fwDebugNode", &fwDebugNode::TypeInfo(), nullptr},
        {"phyShape", &phyShape::s_rtti, "sfSerialisable"},
        {"phyShapeBoxSimple", &phyShapeBoxSimple::s_rtti, "phyShape"},
        {"phyShapePlane", &phyShapePlane::s_rtti, "phyShape"},
        {"phyShapeSphere", &phyShapeSphere::s_rtti, "phyShape"},
        {"phyShapeCylinder", &phyShapeCylinder::s_rtti, "phyShape"},
        {"slPrimitive", &slPrimitive::TypeInfo(), nullptr},
        {"slCube", &slCube::TypeInfo(), "slPrimitive"},
        {"slSphere", &slSphere::TypeInfo(), "slPrimitive"},
        {"slCylinder", &slCylinder::TypeInfo(), "slPrimitive"},
        {"slCapsule", &slCapsule::TypeInfo(), "slPrimitive"},
        {"slLine", &slLine::TypeInfo(), "slPrimitive"},
        {"slLineList", &slLineList::TypeInfo(), "slPrimitive"},
        {"slLineColorBlend", &slLineColorBlend::TypeInfo(), "slPrimitive"},
        {"slTriangle", &slTriangle::TypeInfo(), "slPrimitive"},
        {"slArrow", &slArrow::TypeInfo(), "slPrimitive"},
        {"slPlane", &slPlane::TypeInfo(), "slPrimitive"},
        {"slGrid", &slGrid::TypeInfo(), "slPrimitive"},
        {"slCircle", &slCircle::TypeInfo(), "slPrimitive"},
        {"slArc", &slArc::TypeInfo(), "slPrimitive"},
        {"slBoundingBox", &slBoundingBox::TypeInfo(), "slPrimitive"},
        {"slBoundingSphere", &slBoundingSphere::TypeInfo(), "slPrimitive"},
        {"slRoundedCube", &slRoundedCube::TypeInfo(), "slPrimitive"},
        {"slCityScapeModelEntry_Model::RenderBin", &slCityScapeModelEntry_Model::RenderBin::s_type,
         "slCityScapeRenderBin"},
        {"slCityScapeModelEntry_DamagedModel::RenderBin", &slCityScapeModelEntry_DamagedModel::RenderBin::s_type,
         "slCityScapeRenderBin"},
        {"slCityScapeModelEntry_Impostor::RenderBin", slCityScapeImpostorBin_GetTypeRecord(), "slCityScapeRenderBin"},
        {"slCityScapeModelEntry_Shadow::RenderBin", &slCityScapeModelEntry_Shadow::RenderBin::s_type,
         "slCityScapeRenderBin"},
        {"slCityScapeRenderBin", &slCityScapeRenderBin::s_type, nullptr},
    };
    // The record column is a placeholder here and is filled in by name in the loop below. Rows
    // need no particular order, as a base may be listed after the types that derive from it.
    const StRecordRow effects[] = {
        {"slParticleBaseInstance", nullptr, "slEffectComponentInstance"},
        {"slParticleEmitterInstance", nullptr, "slParticleBaseInstance"},
        {"slParticleEmitterPrototype", nullptr, "slParticleBasePrototype"},
        {"slParticleBasePrototype", nullptr, "slEffectComponentPrototype"},
        {"slParticleEmitterLitInstance", nullptr, "slParticleEmitterInstance"},
        {"slEffectComponentInstance", nullptr, nullptr},
        {"slEffectComponentPrototype", nullptr, nullptr},
        {"slEffectComponentSimplePhysicsTransformModule", nullptr, "slEffectComponentModule"},
        {"slParticleModule", nullptr, "slEffectComponentModule"},
        {"slEffectComponentTransformModule", nullptr, "slEffectComponentSimplePhysicsTransformModule"},
        {"slEffectComponentModule", nullptr, nullptr},
        {"slParticleEmitterLitPrototype", nullptr, "slParticleEmitterPrototype"},
        {"slParticleEmitterLitRefPrototype", nullptr, "slEffectComponentPrototype"},
        {"slParticleEmitterLitRefInstance", nullptr, "slEffectComponentInstance"},
    };
    for (const StRecordRow& row : effects)
        rows.push_back({row.name, effect(row.name).record, row.base});
    // Name and record come from two separate lookups that share the class id, so the later name
    // comparison also proves that both are in the same order. Every module is expected to sit
    // directly on slParticleModule.
    for (int32_t id = 0; id < slParticleModule_ClassCount; ++id)
        rows.push_back({slParticleModuleNameByClassID(uint32_t(id)).c_str(), slParticleModule_GetTypeRecord(id),
                        "slParticleModule"});
    return rows;
}

// The names of an enumeration registered with the type registry, in value order.
std::vector<std::string> StEnumNames(const char* name)
{
    std::vector<std::string> names;
    // Enumerations are found as attributes of the root type. With no root the cast gets a null
    // pointer and yields null, and an attribute of another kind yields null too.
    dbObjectType* root = dbTypeManager::Instance()->GetRootType();
    auto* enumeration = dynamic_cast<dbEnumType*>(root != nullptr ? root->FindAttribute(name) : nullptr);
    // An unknown enumeration gives an empty list, so a comparison with the expected names fails
    // with a readable message instead of crashing.
    if (enumeration == nullptr)
        return names;
    for (int32_t i = 0; i < enumeration->GetValueCount(); ++i)
        names.emplace_back(enumeration->GetValueNames()[i]);
    return names;
}

// Turns a vector into a container that gtest can compare and print element by element. The
// comparison is exact, without a tolerance, so it suits values such as 0 and 1 that floats hold
// exactly.
std::vector<float> StVector(const maVector3D& v)
{
    return {v.x, v.y, v.z};
}

}  // namespace

// Checks each record's name and direct base first, then walks longer chains with IsDerivedFrom. A
// missing record ends the whole test at that row, while a wrong name or base is reported and the
// loop goes on.
TEST(GfxStatics, TypeRecordsNameTheirBases)
{
    // The returned vector is a temporary that the range-for keeps alive until the loop ends, so
    // the row references stay valid.
    for (const StRecordRow& row : StTypeRecords())
    {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.record, nullptr);
        // Compares the text, not the pointers, since the two strings may be stored in different
        // places.
        EXPECT_STREQ(row.record->GetName(), row.name);
        // Single inheritance is expected throughout: slCube must report 1 base and slPrimitive 0.
        EXPECT_EQ(row.record->GetBaseCount(), row.base != nullptr ? 1 : 0);
        // Reads base 0 only when exactly one base exists. A wrong count has already been reported
        // above, so nothing is lost by skipping the name check.
        if (row.base != nullptr && row.record->GetBaseCount() == 1)
        {
            EXPECT_STREQ(row.record->GetBase(0)->GetName(), row.base);
        }
    }
    // Derivation follows the records, also where they name a base built after them.
    const utlRTTI* gravity = slEffectTypeRecord_Find("slParticleModuleGravity");
    // Has to stop here on null, because the checks below call through this pointer.
    ASSERT_NE(gravity, nullptr);
    // Lookup by name and lookup by class id must lead to the very same object, not to two equal
    // copies.
    EXPECT_EQ(gravity, slParticleModule_GetTypeRecord(27));
    // Two steps up: slParticleModuleGravity to slParticleModule to slEffectComponentModule.
    EXPECT_TRUE(gravity->IsDerivedFrom(slEffectTypeRecord_Find("slEffectComponentModule")));
    // The transform module shares the root slEffectComponentModule but lies on another branch, so
    // a common ancestor alone must not count as derivation.
    EXPECT_FALSE(gravity->IsDerivedFrom(slEffectTypeRecord_Find("slEffectComponentTransformModule")));
    const utlRTTI* litRef = slEffectTypeRecord_Find("slParticleEmitterLitRefPrototype");
    ASSERT_NE(litRef, nullptr);
    // Unlike slParticleEmitterLitPrototype, which derives from slParticleEmitterPrototype, the
    // LitRef prototype sits directly on slEffectComponentPrototype.
    EXPECT_FALSE(litRef->IsDerivedFrom(slEffectTypeRecord_Find("slParticleEmitterPrototype")));
    EXPECT_TRUE(litRef->IsDerivedFrom(slEffectTypeRecord_Find("slEffectComponentPrototype")));
    EXPECT_EQ(slEffectTypeRecord_Find("slParticleModuleNothing"), nullptr);
    // Ids outside the table must give null at both ends. The highest id named in these tests is
    // 28, for slParticleModuleTileableVolume.
    EXPECT_EQ(slParticleModule_GetTypeRecord(29), nullptr);
    EXPECT_EQ(slParticleModule_GetTypeRecord(-1), nullptr);
    // The camera blender's record names it.
    EXPECT_STREQ(gfxCameraManipulatorBlender::s_type.name, "gfxCameraManipulatorBlender");
}

TEST(GfxStatics, NamedTablesAnswerByIndexAndByName)
{
    // The position is the field type code, so Integer is 0 and Enumeration is 7. Reordering the
    // list changes what is being checked.
    const char* const fieldTypes[] = {"Integer", "String",        "Float",   "Vector3",
                                      "Vector4", "VariableString", "Variant", "Enumeration"};
    for (int32_t code = 0; code < 8; ++code)
        EXPECT_STREQ(fwFieldType::GetName(code).c_str(), fieldTypes[code]) << code;
    // The codes just outside 0 to 7 must still return a usable string object, as the result is
    // read through c_str().
    EXPECT_STREQ(fwFieldType::GetName(8).c_str(), "");
    EXPECT_STREQ(fwFieldType::GetName(-1).c_str(), "");

    // Class ids by full name. The lookup is case-sensitive and takes no partial names: both the
    // lower-case spelling and the bare "Gravity" must give -1, while "slParticleModuleGravity"
    // gives 27.
    struct
    {
        const char* name;
        int32_t id;
    } modules[] = {{"slParticleModuleLocation", 0},   {"slParticleModuleGravity", 27},
                   {"slParticleModuleTileableVolume", 28}, {"slparticlemodulegravity", -1},
                   {"Gravity", -1},                   {"", -1}};
    for (const auto& m : modules)
        EXPECT_EQ(slParticleModuleClassIDByName(crString(m.name)), m.id) << m.name;
    EXPECT_STREQ(slParticleModuleNameByClassID(29).c_str(), "");
    // Round trip from id to name and back. Two classes sharing a name would fail here, since one
    // name can only answer with one id.
    for (int32_t id = 0; id < slParticleModule_ClassCount; ++id)
        EXPECT_EQ(slParticleModuleClassIDByName(slParticleModuleNameByClassID(uint32_t(id))), id);
}

// Types and attributes are checked for presence only, so additional ones do not fail the test.
// Enumerations are compared in full.
TEST(GfxStatics, DatabaseTypesAndEnumerationsOfBothCatalogues)
{
    dbTypeManager* types = dbTypeManager::Instance();
    // Runs once ahead of all the lookups below. StEnumNames uses the same manager instance but
    // does not make this call itself.
    types->ResolveAll();
    // Registered by the engine's modules, with their attributes.
    struct
    {
        const char* type;
        std::vector<std::string> attributes;
    } engineTypes[] = {
        {"gfxParticleVertexDataSizeOverride", {"VertexDataSize", "LevelName", "DisableStallProtection"}},
        {"gfxParticleVertexDataSizeOverrideList", {"OverrideList"}},
        {"gfxParticleEffectsPixelCoverage", {"MinPixelCoverage", "FullPixelCoverage"}},
        {"gfxListParticleEffectsFiles", {"Files"}},
        {"gfxShaderDefinition", {"ShaderType", "ShaderUsage"}},
        {"slTerrainConfig",
         {"GeoGroupStreamableBlockSize", "GeoGroupStreamableBlockCount", "GeoGroupActiveStreamableBlockCount",
          "SplatGroupStreamableBlockSize", "SplatGroupStreamableBlockCount", "SplatGroupActiveStreamableBlockCount",
          "ClipmapStackSize", "ClipmapTextureResolution", "ClipmapStartingTexelsPerMetre", "HiResPresplatSlotCount",
          "HiResCollisionBlockSize", "HiResCollisionBlockCount", "TileFromCamCenter"}},
        {"slSSAOConfig", {"SSAOParams", "SSAOParams2", "SSAOEnabled"}},
    };
    for (const auto& t : engineTypes)
    {
        SCOPED_TRACE(t.type);
        dbObjectType* type = types->FindObjectType(t.type);
        // A missing engine type ends the test, so the game types and enumerations after it go
        // unchecked in that run. Missing attributes are each reported without stopping.
        ASSERT_NE(type, nullptr);
        for (const std::string& attribute : t.attributes)
            EXPECT_NE(type->FindAttribute(attribute.c_str()), nullptr) << attribute;
    }
    // Registered by the game's graphics modules (the ones built so far).
    const char* const gameTypes[] = {
        "gfxLoadScreens",          "gfxLoadScreen",           "gfxCameraShakeSettings",
        "gfxCameraGlobals",        "gfxCockpitOffset",        "gfxFollowPlaneCameraManipulatorDB",
        "gfxFreeLookParameters",   "gfxParamRange",           "gfxHandyCamMode",
        "gfxLookToTargetAttributes", "gfxProximityEffectParams", "gfxTrailManager",
        "gfxFullScreenFadeSettings", "gfxFullScreenVignetting", "gfxSwarmActor",
        "gfxSwarmScaleFactor",     "gfxSwarmActorPlaneProperties", "PlaneAudioProperties",
    };
    // Reports every missing game type in a single run, as nothing is called through the result.
    for (const char* name : gameTypes)
        EXPECT_NE(types->FindObjectType(name), nullptr) << name;

    // Enumerations with their value names from 0.
    struct
    {
        const char* name;
        // The position is the value: "Always" is 2 in LoadScreenAvailability, and "Undefined" is
        // 25 in gfxSimpleShaderType.
        std::vector<std::string> values;
    } enumerations[] = {
        {"LoadScreenAvailability", {"SinglePlayerOnly", "MultiplayerOnly", "Always"}},
        {"gfxSwarmActorType",
         {"Plane", "Vehicle", "Building", "Train", "LittlePerson", "Spotlight", "Ship", "Landmark"}},
        {"gfxSimpleShaderType",
         {"Default",
          "Im3D_PC",
          "Im3D_PT",
          "Im3D_PCT",
          "Im3D_PCT_NoFog",
          "Im3D_PCT_Splatter",
          "Im2D_PCT_Monochrome",
          "Im2D_PCT_Inverse",
          "Im2D_PCT_VerticalBlur",
          "Im2D_PCT_HorizontalBlur",
          "Im2D_PCT_BrightPass",
          "Im2D_PCT_Combine",
          "Im2D_PCT",
          "Im2D_PCT_RadialBlur",
          "Im2D_PCT_DepthOfField",
          "Im2D_PCT_BloomH",
          "Im2D_PCT_BloomV",
          "NormalBufferDirectionalLight",
          "NormalBufferPointLight",
          "Im2D_PCT_GaussBlur",
          "Im2D_PCT_Contrast_HSV",
          "Im2D_PCT_FinalCombiner",
          "Im2D_PCT_Quincunx",
          "Im2D_PCT_CopyColorAndDepth",
          "Im2D_PCT_CopyColor",
          "Undefined"}},
        {"gfxSimpleShaderUsage", {"AllPlatforms", "Win32", "Unknown"}},
    };
    // Compares whole lists, so a missing, extra, renamed or swapped value fails. A new value has
    // to be added to the table above at its own position.
    for (const auto& e : enumerations)
        EXPECT_EQ(StEnumNames(e.name), e.values) << e.name;
}

// Uses the camera objects as they stand, with no start-up call made here, so the values checked
// are the ones set at construction.
TEST(GfxStatics, CameraStaticsHoldTheirSlotsBeforeStartUp)
{
    gfxCameraManipulatorBlender* blender = gfxCamera_GetBlender();
    ASSERT_NE(blender, nullptr);
    // Reused for each blend case below, which is why it is cleared at the start of every pass.
    std::vector<gfxWeightedCameraManipulator*> active;
    for (int32_t slot = 0; slot < gfxCamera_SlotCount; ++slot)
    {
        SCOPED_TRACE(slot);
        gfxWeightedCameraManipulator* manipulator = blender->GetSlot(slot);
        ASSERT_NE(manipulator, nullptr);
        // The manipulator's own slot number must agree with the index it is stored under.
        EXPECT_EQ(manipulator->GetSlot(), slot);
        // The standard vectors of the blend settings.
        const gfxCameraBlendParameters& p = manipulator->GetBlendParameters();
        EXPECT_EQ(StVector(p.first), StVector(maVector3D(0.0f, 0.0f, 0.0f)));
        EXPECT_EQ(StVector(p.second), StVector(maVector3D(0.0f, 0.0f, 0.0f)));
        EXPECT_EQ(StVector(p.up), StVector(maVector3D(0.0f, 1.0f, 0.0f)));
    }
    // The look-to-target blend replaces the mix of exactly slots 2 and 10.
    struct
    {
        // The cases cover both orders of the matching pair, a subset, a superset and a pair with
        // one wrong member. Only the exact set of 2 and 10 may find a custom blend, and its order
        // must not matter.
        std::vector<int32_t> slots;
        bool custom;
    } blends[] = {{{2, 10}, true}, {{10, 2}, true}, {{2}, false}, {{2, 10, 3}, false}, {{1, 10}, false}};
    for (const auto& b : blends)
    {
        active.clear();
        for (int32_t slot : b.slots)
            active.push_back(blender->GetSlot(slot));
        // The message prints only the number of slots, so a failure showing 2 may come from {2,
        // 10}, {10, 2} or {1, 10}.
        EXPECT_EQ(blender->FindCustomBlend(active) != nullptr, b.custom) << b.slots.size();
    }
    // The field-of-view manipulator goes from 30 to 50 degrees until started.
    EXPECT_FLOAT_EQ(gfxCamera_GetFOVManipulator()->GetValue(), 0.87266463f);
    // The basic shake preset's periods.
    const float periods[6] = {0.17f, 0.1f, 0.16f, 0.17f, 0.1f, 0.16f};
    // The six periods are the sequence 0.17, 0.1, 0.16 given twice. The comparison allows for
    // float rounding, and the index in the message tells which entry differs.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(gfxShakeLayerSettings_Basic.periods[i], periods[i]) << i;
}
