#pragma once
// Screen-space ambient occlusion settings of a level: a database record under "global/ssao/"
// holding an enabled flag and two parameter vectors. The mission loader looks one up and
// installs it; the deferred light manager reads the installed one every frame.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Registration.h"
#include "Maths/MA_Vector.h"

class slSSAOConfig : public dbNamedObject
{
    DB_DECLARE_CLASS(slSSAOConfig);

public:
    bool IsEnabled() const { return SSAOEnabled; }
    // Index 1 gives SSAOParams2, any other index SSAOParams.
    const maVector4D& GetParams(int32_t index) const { return index == 1 ? SSAOParams2 : SSAOParams; }

    // The configuration the lighting constants read (not owned; null: none).
    static void Install(const slSSAOConfig* config);
    static const slSSAOConfig* GetInstalled();

    // Database keys, in registration order.
    maVector4D SSAOParams = maVector4D(0.5f, 0.95f, 1.5f, 1.0f);
    maVector4D SSAOParams2 = maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
    bool SSAOEnabled = false;
};

// The record of a level in folder: name + ".w32", then name, then "default". Without any of
// them the load fails fatally ("Failed to load default SSAO config object") and gives null.
slSSAOConfig* slSSAOConfig_Load(const char* folder, const char* name);
