#pragma once
// The properties record of an infantry actor type ("global/swarms/LittlePersons"): its levels of
// detail and their switches, the alternative diffuse textures and the alternative helmet nodes.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

class dbObjectType;

class gfxSwarmActorLittlePersonProperties : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~gfxSwarmActorLittlePersonProperties() override {}

    int32_t NumLODs = 4;
    // Base names of the alternative diffuse textures ("<name>_D"), texture variants 1 and on.
    dbVector<crString> TextureVariantNames;
    // Screen fractions of the LOD switches, the last the draw limit.
    dbVector<float> LodThresholds;
    dbVector<crString> HelmetNodes;
};
