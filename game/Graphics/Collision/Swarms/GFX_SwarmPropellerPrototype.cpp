/*
 * Places propeller discs for the frame and works out how far propellers turn. Startup finds the
 * shared rates and allocates the pool, which keeps its size from then on. BeginFrame sets the
 * count back to zero, then Add writes one disc per hub into the pool and hands it at once to the
 * draw hook with its texture rotation. MakeQuad turns such a disc and rotation into four corners.
 * The pool, the common properties and the hook are file-wide state without a lock.
 */
#include "Graphics/Collision/Swarms/GFX_SwarmPropellerPrototype.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_Registration.h"
#include "Tracing/CR_Log.h"

DB_REGISTER_CLASS(gfxSwarmActorPropellerCommonProperties, dbNamedObject)
{
    DB_ATTRIBUTE(PropellerRotationsPerSecondMinSpeed);
    DB_ATTRIBUTE(PropellerRotationsPerSecondMaxSpeed);
    DB_ATTRIBUTE(CapPercentageForMinSpeed);
    DB_ATTRIBUTE(TexturePropellerThreshold);
    DB_ATTRIBUTE(GeometryPropellerThreshold);
    DB_ATTRIBUTE(SpeedFallOffRate);
    DB_ATTRIBUTE(PlaneSelectNoseMultiplier);
    DB_ATTRIBUTE(PlaneSelectPropMultiplier);
}

DB_REGISTER_CLASS(gfxSwarmActorPropellerPrototype, dbNamedObject)
{
    DB_ATTRIBUTE(TextureName);
    DB_ATTRIBUTE(BladeCount);
}

dbObjectType* gfxSwarmActorPropellerCommonProperties::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorPropellerCommonProperties>::Get();
}

gfxSwarmActorPropellerCommonProperties::~gfxSwarmActorPropellerCommonProperties() = default;

dbObjectType* gfxSwarmActorPropellerPrototype::GetStaticObjectType()
{
    return dbClassTypeCache<gfxSwarmActorPropellerPrototype>::Get();
}

gfxSwarmActorPropellerPrototype::~gfxSwarmActorPropellerPrototype() = default;

namespace
{
constexpr float s_twoPi = 6.28318530718f;
const gfxSwarmActorPropellerCommonProperties* s_common = nullptr;
// Half the diagonal of a unit square, so a rotated corner of the texture stays on the circle
// through the four corners around (0.5, 0.5).
const float s_rotationRadius = 1.0f / std::sqrt(2.0f);

struct gfxPropellerPool
{
    std::unique_ptr<gfxSwarmActorPropellerDisc[]> discs;
    uint32_t capacity = 0;
    uint32_t written = 0;
    // Kept apart from capacity: a pool of zero discs, or one whose allocation failed, still counts
    // as started and can be shut down.
    bool started = false;
};
gfxPropellerPool s_pool;
gfxSwarmActorPropellerDrawHook s_draw = nullptr;

}  // namespace

const gfxSwarmActorPropellerCommonProperties& gfxSwarmActorPropeller_GetCommonProperties()
{
    static const gfxSwarmActorPropellerCommonProperties s_defaults;
    return s_common != nullptr ? *s_common : s_defaults;
}

void gfxSwarmActorPropeller_SetCommonProperties(const gfxSwarmActorPropellerCommonProperties* record)
{
    // Kept by pointer, so the record must outlive its use here. Startup overwrites it, even with
    // null, so a record set by hand has to be set afterwards.
    s_common = record;
}

float gfxSwarmActorPropeller_GetCapPercentage()
{
    return gfxSwarmActorPropeller_GetCommonProperties().CapPercentageForMinSpeed;
}

int32_t gfxSwarmActorPropeller_GetBladeCount(const gfxSwarmActorPropellerPrototype* prototype)
{
    // The floor of 1 keeps the division in GetAngularStep away from zero when a record holds 0 or
    // a negative count.
    return prototype != nullptr ? std::max(1, prototype->BladeCount) : 4;
}

float gfxSwarmActorPropeller_GetAngularStep(const gfxSwarmActorPropellerPrototype* prototype, float speed)
{
    const gfxSwarmActorPropellerCommonProperties& common = gfxSwarmActorPropeller_GetCommonProperties();
    // Speed is not clamped here. With the default rates, speed 0.5 gives 29.7 + 0.32 x 0.5 = 29.86
    // rotations, and with four blades about 46.9 radians, more than seven full turns.
    const float rotations = common.PropellerRotationsPerSecondMinSpeed +
                            (common.PropellerRotationsPerSecondMaxSpeed - common.PropellerRotationsPerSecondMinSpeed) * speed;
    return rotations * s_twoPi / float(gfxSwarmActorPropeller_GetBladeCount(prototype));
}

float gfxSwarmActorPropeller_WrapAngle(float angle)
{
    // fmod keeps the sign of the angle, so a negative remainder is moved up by one turn: -1
    // becomes about 5.28.
    const float wrapped = std::fmod(angle, s_twoPi);
    return wrapped < 0.0f ? wrapped + s_twoPi : wrapped;
}

void gfxSwarmActorPropeller_Startup(uint32_t capacity)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* folder = objects != nullptr ? objects->FindObject("global/swarms/propellers") : nullptr;
    dbNamedObject* object = folder != nullptr ? folder->FindObject("commonProperties") : nullptr;
    // The type is checked before the static_cast; a missing folder, a missing object or one of
    // another class all end in the defaults.
    s_common = object != nullptr && object->GetObjectType() != nullptr &&
                       object->GetObjectType()->IsA(gfxSwarmActorPropellerCommonProperties::GetStaticObjectType())
                   ? static_cast<const gfxSwarmActorPropellerCommonProperties*>(object)
                   : nullptr;
    gfxSwarmActorPropeller_StartPool(capacity);
}

void gfxSwarmActorPropeller_StartPool(uint32_t capacity)
{
    // A failed allocation gives null instead of throwing. Capacity then becomes 0, so Add reports
    // a full pool and never indexes the null array.
    s_pool.discs.reset(capacity != 0 ? new (std::nothrow) gfxSwarmActorPropellerDisc[capacity] : nullptr);
    s_pool.capacity = s_pool.discs != nullptr ? capacity : 0;
    s_pool.written = 0;
    s_pool.started = true;
}

void gfxSwarmActorPropeller_Shutdown()
{
    if (!s_pool.started)
    {
        crLog_Error("Tried to shut down non-started gfxSwarmActorPropeller\n");
        return;
    }
    // Assigning an empty pool frees the discs, so pointers from GetDiscs end here. The draw hook
    // stays installed.
    s_pool = gfxPropellerPool{};
    s_common = nullptr;
}

void gfxSwarmActorPropeller_BeginFrame()
{
    s_pool.written = 0;
}

void gfxSwarmActorPropeller_GetTextureRotation(float angle, float* a, float* b)
{
    *a = s_rotationRadius * std::cos(-angle);
    *b = s_rotationRadius * std::sin(-angle);
}

bool gfxSwarmActorPropeller_Add(const maMatrix4x4& plane, const maVector3D* hubs, const maVector3D* directions,
                                int32_t count, float angle, const gfxSwarmActorPropellerPrototype* prototype,
                                float alpha)
{
    // Discs placed before a failure stay in the pool and are already drawn, so false can mean a
    // partly placed plane. A count of zero returns true without looking at the pool or the
    // prototype.
    for (int32_t i = 0; i < count; ++i)
    {
        if (s_pool.written >= s_pool.capacity)
        {
            static int32_t s_full = 0;
            crLog_ErrorRepeated(++s_full, "gfxSwarmActorPropeller_Add - out of propellers this frame!\n");
            return false;
        }
        if (prototype == nullptr)
        {
            static int32_t s_invalid = 0;
            crLog_ErrorRepeated(++s_invalid, "gfxSwarmActorPropeller_Add - Invalid propeller prototype!\n");
            return false;
        }
        gfxSwarmActorPropellerDisc& disc = s_pool.discs[s_pool.written++];
        // The disc takes the plane's axes, then row 3 is replaced by the hub in world space. The
        // hub direction does not tilt the disc; the sign of its z is all that is used.
        disc.transform = plane;
        maVector3D hub;
        maMatrix4x4_TransformPoint(&hub, plane, hubs[i]);
        maMatrix4x4_SetAxis(&disc.transform, 3, hub, 1.0f);
        // Negating the first axis mirrors the quad, so the same angle turns the texture the other
        // way on this hub.
        if (directions[i].z < 0.0f)
        {
            for (int32_t k = 0; k < 3; ++k)
                disc.transform.m[0][k] = -plane.m[0][k];
        }
        disc.prototype = prototype;
        disc.alpha = alpha;
        float a = 0.0f;
        float b = 0.0f;
        gfxSwarmActorPropeller_GetTextureRotation(angle, &a, &b);
        if (s_draw != nullptr)
            s_draw(disc, a, b);
    }
    return true;
}

uint32_t gfxSwarmActorPropeller_GetCapacity()
{
    return s_pool.capacity;
}

uint32_t gfxSwarmActorPropeller_GetDiscCount()
{
    return s_pool.written;
}

// Entries from GetDiscCount onwards are left over from earlier frames or unused.
const gfxSwarmActorPropellerDisc* gfxSwarmActorPropeller_GetDiscs()
{
    return s_pool.discs.get();
}

void gfxSwarmActorPropeller_MakeQuad(const gfxSwarmActorPropellerDisc& disc, float a, float b,
                                     gfxSwarmActorPropellerCorner corners[4])
{
    const float(&m)[4][4] = disc.transform.m;
    const auto corner = [&m](float sx, float sy) {
        return maVector3D(m[3][0] + 2.0f * (sx * m[0][0] + sy * m[1][0]), m[3][1] + 2.0f * (sx * m[0][1] + sy * m[1][1]),
                          m[3][2] + 2.0f * (sx * m[0][2] + sy * m[1][2]));
    };
    // The offsets from 0.5 are (a, b) in quarter turns. At an angle of -pi/4 both a and b are 0.5
    // and the corners get (1, 1), (0, 1), (1, 0) and (0, 0), the whole texture; at other angles
    // some coordinates leave 0 to 1.
    corners[0] = {corner(-1.0f, -1.0f), a + 0.5f, b + 0.5f};
    corners[1] = {corner(1.0f, -1.0f), 0.5f - b, a + 0.5f};
    corners[2] = {corner(-1.0f, 1.0f), b + 0.5f, 0.5f - a};
    corners[3] = {corner(1.0f, 1.0f), 0.5f - a, 0.5f - b};
}

void gfxSwarmActorPropeller_SetDrawHook(gfxSwarmActorPropellerDrawHook hook)
{
    s_draw = hook;
}
