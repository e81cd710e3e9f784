/*
 * Plays looping sounds that belong to places in a level. CreatePlacements turns XML elements into
 * shape objects owned by the manager, and Update, called repeatedly, starts a sound when an active
 * placement comes into audible range, stops it when it leaves or is switched off, and releases it
 * once it no longer plays. While it plays, the sound is moved to the point of the shape nearest
 * the listener. Activation only flips a flag that the next Update acts on, and that flag is the
 * only thing Serialise handles. Call Reset before destruction, since the destructor warns about
 * each sound still held.
 */
#include "Sound/SO_PlacementManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "Database/DB_ObjectManager.h"
#include "GFX_DebugDraw.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"
#include "Sound/SO_AudioTrace.h"
#include "Sound/SO_SoundManager.h"
#include "Tracing/CR_Log.h"
#include "systemsproxy/Utilities/UTL_AttributeReaders.h"
#include "UTL_Serializer.h"
#include "UTL_XmlElement.h"

namespace
{
SNV::ReportCounter s_soPlacementLimitCount;
SNV::ReportCounter s_soPlacementPropertiesCount;
SNV::ReportCounter s_soPlacementUndestroyedCount;

// Used when an attribute is absent. These texts also show the layout the parsers count on: colons
// are counted and brackets searched, while the labels themselves are not compared. The sphere and
// plane defaults have no extent, so such a placement sounds from its position.
const char* const k_soDefaultProperties = "UnspecifiedPlacementProperties";
const char* const k_soDefaultBox = "Color: #ffffffff, Dimensions: [10, 10, 10]";
const char* const k_soDefaultSphere = "Color: #ffffffff, Radius: 0";
const char* const k_soDefaultPlane = "Color: #ffffffff, Axis: [0, 1, 0], Dimensions: [0, 0]";

// The text after the n-th ':' (null when there are fewer).
const char* SoAfterColon(const char* text, int32_t n)
{
    // Stops at the first missing colon, because text is null from then on.
    for (int32_t i = 0; i < n && text != nullptr; ++i)
    {
        text = std::strchr(text, ':');
        if (text != nullptr)
            ++text;
    }
    return text;
}

// Up to count comma-separated numbers of the first bracketed list at or after text; the others 0.
void SoReadBracketed(const char* text, float* values, int32_t count)
{
    // Cleared first, so an early return or a short list leaves zeros rather than uninitialised
    // values.
    std::fill(values, values + count, 0.0f);
    const char* open = text != nullptr ? std::strchr(text, '[') : nullptr;
    if (open == nullptr)
        return;
    const char* close = std::strchr(open, ']');
    const char* at = open + 1;
    for (int32_t i = 0; i < count; ++i)
    {
        values[i] = soPlacementManager::ParseNumber(at);
        const char* comma = std::strchr(at, ',');
        // A comma past the closing bracket belongs to the next setting. For "[4, 6], Color" and a
        // count of 3 the result is 4, 6, 0.
        if (comma == nullptr || (close != nullptr && comma > close))
            break;
        at = comma + 1;
    }
}

// A comma-separated 3-vector setting (missing components 0); the default when absent or empty.
maVector3D SoReadVector3(const utlXmlElement* element, const char* name)
{
    const char* text = utlReadAttributeText(element, name, nullptr);
    float c[3] = {0.0f, 0.0f, 0.0f};
    // An empty component keeps its place: "1,,3" gives 1, 0, 3, since ParseNumber returns 0 at a
    // comma and the search then finds that same comma.
    for (int32_t i = 0; i < 3 && text != nullptr && *text != '\0'; ++i)
    {
        c[i] = soPlacementManager::ParseNumber(text);
        text = std::strchr(text, ',');
        if (text != nullptr)
            ++text;
    }
    return maVector3D(c[0], c[1], c[2]);
}

// Reads just what is particular to a shape; CreatePlacements fills in the shared fields. The tag
// must match exactly, and an unknown one gives null. The caller owns the result.
soPlacementManager::soPlacement* SoMakePlacement(const utlXmlElement* element)
{
    const char* tag = element->GetTagText();
    if (std::strcmp(tag, "SoundPlacement_Point") == 0)
        return new soPlacementManager::soPointPlacement();
    if (std::strcmp(tag, "SoundPlacement_Line") == 0)
    {
        auto* line = new soPlacementManager::soLinePlacement();
        line->offset = SoReadVector3(element, "Offset");
        return line;
    }
    if (std::strcmp(tag, "SoundPlacement_Box") == 0)
    {
        auto* box = new soPlacementManager::soBoxPlacement();
        float d[3];
        SoReadBracketed(utlReadAttributeText(element, "Box", k_soDefaultBox), d, 3);
        box->dimensions = maVector3D(d[0], d[1], d[2]);
        return box;
    }
    if (std::strcmp(tag, "SoundPlacement_Sphere") == 0)
    {
        auto* sphere = new soPlacementManager::soSpherePlacement();
        // The second colon is the one after Radius; the first follows Color.
        const char* radius = SoAfterColon(utlReadAttributeText(element, "Sphere", k_soDefaultSphere), 2);
        sphere->radius = radius != nullptr ? soPlacementManager::ParseNumber(radius) : 0.0f;
        return sphere;
    }
    if (std::strcmp(tag, "SoundPlacement_Plane") == 0)
    {
        auto* plane = new soPlacementManager::soPlanePlacement();
        // Skips to the third colon, after Dimensions. Starting earlier would find the bracketed
        // Axis list first and read 0 and 1 from the default text as the dimensions.
        SoReadBracketed(SoAfterColon(utlReadAttributeText(element, "Plane", k_soDefaultPlane), 3), plane->dimensions,
                        2);
        return plane;
    }
    return nullptr;
}

// Expects low <= high; if they are crossed, the result is high.
float SoClamp(float value, float low, float high)
{
    return std::min(std::max(value, low), high);
}

// Stops without releasing. The pointer stays until Update sees that the sound is no longer
// playing, so this may be called on several updates in a row.
void SoStopSound(soPlacementManager::soPlacement* placement)
{
    if (placement->sound != nullptr)
        placement->sound->Stop();
}
} // namespace

// ---- Shapes ----

maVector3D soPlacementManager::soPlacement::GetSoundPosition(const maVector3D&) const
{
    // The base shape is a single point, so the listener is ignored; the shapes with an extent
    // override this.
    return position;
}

// Clamps the listener to a horizontal rectangle centred on position, with the height fixed. With
// position (0, 5, 0), dimensions 20 by 10 and the listener at (30, 0, 2), the sound sits at (10,
// 5, 2).
maVector3D soPlacementManager::soPlanePlacement::GetSoundPosition(const maVector3D& listener) const
{
    const float hx = dimensions[0] * 0.5f;
    const float hz = dimensions[1] * 0.5f;
    return maVector3D(SoClamp(listener.x, position.x - hx, position.x + hx), position.y,
                      SoClamp(listener.z, position.z - hz, position.z + hz));
}

maVector3D soPlacementManager::soLinePlacement::GetSoundPosition(const maVector3D& listener) const
{
    const float lengthSquared = maVector3D::LengthSquared(offset);
    // A line without length would divide by zero below.
    if (lengthSquared <= 0.0f)
        return position;
    maVector3D toListener;
    maVector3D::Subtract(&toListener, listener, position);
    // t is how far along the line the listener projects, limited to its two ends. For an offset of
    // (10, 0, 0) from the origin and a listener at (4, 3, 0), t = 40 / 100 = 0.4 and the sound is
    // at (4, 0, 0).
    const float t = SoClamp(maVector3D::Dot(toListener, offset) / lengthSquared, 0.0f, 1.0f);
    return maVector3D(position.x + offset.x * t, position.y + offset.y * t, position.z + offset.z * t);
}

maVector3D soPlacementManager::soBoxPlacement::GetSoundPosition(const maVector3D& listener) const
{
    const float hx = dimensions.x * 0.5f;
    const float hy = dimensions.y * 0.5f;
    const float hz = dimensions.z * 0.5f;
    // A listener inside the box is left unchanged by the clamps, so the sound then sits exactly on
    // the listener.
    return maVector3D(SoClamp(listener.x, position.x - hx, position.x + hx),
                      SoClamp(listener.y, position.y - hy, position.y + hy),
                      SoClamp(listener.z, position.z - hz, position.z + hz));
}

maVector3D soPlacementManager::soSpherePlacement::GetSoundPosition(const maVector3D& listener) const
{
    maVector3D toListener;
    maVector3D::Subtract(&toListener, listener, position);
    const float distance = maVector3D::Length(toListener);
    // At the exact centre there is no direction to move in, and the division below would be by
    // zero.
    if (distance <= 0.0f)
        return position;
    // Moves from the centre towards the listener by at most the radius. With radius 5 and distance
    // 20 the step is 0.25; inside the sphere it is 1, which puts the sound on the listener.
    const float step = std::min(radius, distance) / distance;
    return maVector3D(position.x + toListener.x * step, position.y + toListener.y * step,
                      position.z + toListener.z * step);
}

// ---- Debug drawing ----

namespace
{
// The twelve edges of the box between the corners.
void SoDrawBox(const maVector3D& low, const maVector3D& high, soPlacementManager::DebugLine line, void* user,
               const float* colour)
{
    // Bits 1, 2 and 4 choose the high side on x, y and z, so 0 is the low corner and 7 the high
    // one.
    const auto corner = [&](int32_t bits) {
        return maVector3D((bits & 1) != 0 ? high.x : low.x, (bits & 2) != 0 ? high.y : low.y,
                          (bits & 4) != 0 ? high.z : low.z);
    };
    // Drawing only from corners where the axis bit is clear gives each edge once: 4 such corners
    // for each of 3 axes make 12 lines.
    for (int32_t bits = 0; bits < 8; ++bits)
        for (int32_t axis = 1; axis < 8; axis <<= 1)
            if ((bits & axis) == 0)
                line(corner(bits), corner(bits | axis), colour, user);
}

// Adapts the graphics call to the DebugLine signature; the user pointer is not needed.
void SoDebugLine(const maVector3D& from, const maVector3D& to, const float* colour, void*)
{
    gfxDebugDraw_Line(from, to, colour);
}
} // namespace

void soPlacementManager::soPlacement::DebugDraw(DebugLine line, void* user, const float* colour) const
{
    // A point has no size, so a cube with edges of 2 units marks it.
    SoDrawBox(maVector3D(position.x - 1.0f, position.y - 1.0f, position.z - 1.0f),
              maVector3D(position.x + 1.0f, position.y + 1.0f, position.z + 1.0f), line, user, colour);
}

void soPlacementManager::soPlanePlacement::DebugDraw(DebugLine line, void* user, const float* colour) const
{
    const float hx = dimensions[0] * 0.5f;
    const float hz = dimensions[1] * 0.5f;
    // Both corners share one height, so the box collapses into a flat rectangle.
    SoDrawBox(maVector3D(position.x - hx, position.y, position.z - hz),
              maVector3D(position.x + hx, position.y, position.z + hz), line, user, colour);
}

void soPlacementManager::soLinePlacement::DebugDraw(DebugLine line, void* user, const float* colour) const
{
    line(position, maVector3D(position.x + offset.x, position.y + offset.y, position.z + offset.z), colour, user);
}

void soPlacementManager::soBoxPlacement::DebugDraw(DebugLine line, void* user, const float* colour) const
{
    const maVector3D half(dimensions.x * 0.5f, dimensions.y * 0.5f, dimensions.z * 0.5f);
    SoDrawBox(maVector3D(position.x - half.x, position.y - half.y, position.z - half.z),
              maVector3D(position.x + half.x, position.y + half.y, position.z + half.z), line, user, colour);
}

void soPlacementManager::soSpherePlacement::DebugDraw(DebugLine line, void* user, const float* colour) const
{
    const auto at = [&](int32_t circle, int32_t segment) {
        // The modulo makes the last segment end on exactly the angle the first one started from,
        // which closes the circle without a rounding gap.
        const float angle = 2.0f * float(M_PI) * float(segment % kDebugSphereSegments) / float(kDebugSphereSegments);
        const float a = radius * std::cos(angle);
        const float b = radius * std::sin(angle);
        switch (circle)
        {
        case 0:
            return maVector3D(position.x, position.y + a, position.z + b);
        case 1:
            return maVector3D(position.x + a, position.y, position.z + b);
        default:
            return maVector3D(position.x + a, position.y + b, position.z);
        }
    };
    // One circle lies in each coordinate plane through the centre: y-z, then x-z, then x-y.
    for (int32_t circle = 0; circle < 3; ++circle)
        for (int32_t segment = 0; segment < kDebugSphereSegments; ++segment)
            line(at(circle, segment), at(circle, segment + 1), colour, user);
}

void soPlacementManager::DebugDraw(DebugLine line, void* user) const
{
    // Placements are drawn whether active or not. A null callback selects the built-in line
    // drawing.
    for (int32_t i = 0; i < m_count; ++i)
        m_placements[i]->DebugDraw(line != nullptr ? line : &SoDebugLine, user, kDebugColour);
}

// ---- Manager ----

float soPlacementManager::ParseNumber(const char* text)
{
    if (text == nullptr)
        return 0.0f;
    // std::from_chars skips no leading whitespace and accepts no plus sign, so both are handled
    // here. It ignores the locale, so the decimal separator is a point on every system. Text after
    // the number is ignored, which lets callers pass the rest of a whole list.
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    float value = 0.0f;
    const char* end = text + std::strlen(text);
    const std::from_chars_result result = std::from_chars(text, end, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return 0.0f;
    // from_chars leaves value untouched when out of range, so a minus within the matched text,
    // that of the exponent, tells the cases apart: "1e-60" becomes 0 and "1e60" infinity. The
    // comparison with result.ptr keeps a later minus, as in "1e60, -3", from counting.
    if (result.ec == std::errc::result_out_of_range)
        value = std::strchr(text, '-') != nullptr && std::strchr(text, '-') < result.ptr ? 0.0f : HUGE_VALF;
    return negative ? -value : value;
}

soPlacementManager::soPlacementManager()
{
    crLog_Trace("audio", "soPlacementManager allocating memory for <%i> sound placements.", kCapacity);
}

soPlacementManager::~soPlacementManager()
{
    soSoundManager* manager = soSoundManager::GetInstance();
    for (int32_t i = 0; i < m_count; ++i)
    {
        soPlacement* placement = m_placements[i];
        if (placement->sound != nullptr)
        {
            crLog_WarningRepeated(s_soPlacementUndestroyedCount.Next(),
                                  "soPlacementManager did not destroy all sounds before unloading the placements.");
            // The sound was made from the placement's properties, so it is released and the sound
            // system updated before those properties are unregistered.
            placement->sound->Release();
            placement->sound = nullptr;
        }
        SNV::System::Update();
        // Several placements may use the same properties; the check covers the case where an
        // earlier pass of this loop has already unregistered them.
        if (manager != nullptr && placement->properties != nullptr &&
            manager->IsSoundPropertiesRegistered(placement->properties, soSoundPool_InGame))
            manager->UnregisterSoundProperties(placement->properties, soSoundPool_InGame);
        delete placement;
        m_placements[i] = nullptr;
    }
    m_count = 0;
}

// Adds to the placements already present and does not clear them, so a second call continues
// towards the same capacity.
void soPlacementManager::CreatePlacements(const utlXmlElement* placements)
{
    if (placements == nullptr)
        return;
    soSoundManager* manager = soSoundManager::GetInstance();
    dbObjectManager* objects = dbObjectManager::GetInstance();
    for (const utlXmlElement* element = placements->GetFirstChild(); element != nullptr;
         element = element->GetNextSibling())
    {
        soPlacement* placement = SoMakePlacement(element);
        if (placement == nullptr)
            continue;
        // Checked after the element is recognised, so unknown tags neither count towards the limit
        // nor cause this warning. The new object has no owner yet and must be deleted here.
        if (m_count >= kCapacity)
        {
            delete placement;
            crLog_WarningRepeated(s_soPlacementLimitCount.Next(), "Maximum number of sound placements reached: <%i>.",
                                  kCapacity);
            continue;
        }
        placement->placementId = utlReadAttributeInt(element, "PlacementID", -1);
        const char* path = utlReadAttributeText(element, "SoundProperties", k_soDefaultProperties);
        dbNamedObject* object = objects != nullptr ? objects->FindObjectByPath(path) : nullptr;
        placement->properties = dynamic_cast<SNV::SoundProperties*>(object);
        // A placement without properties is kept. Update never starts a sound for it, but it still
        // has its id and its slot in the serialised order.
        if (placement->properties != nullptr)
        {
            if (manager != nullptr)
                manager->RegisterSoundProperties(placement->properties, soSoundPool_InGame);
        }
        else
            crLog_WarningRepeated(s_soPlacementPropertiesCount.Next(),
                                  "soPlacementManager: Failed to locate properties <%s>.", path);
        placement->active = utlReadAttributeBool(element, "Active", false) ? 1 : 0;
        placement->isStreamed = utlReadAttributeBool(element, "IsStreamed", false) ? 1 : 0;
        placement->position = SoReadVector3(element, "Position");
        m_placements[m_count++] = placement;
        crLog_Trace("audio", "soPlacementManager created placement <%i>.", placement->placementId);
    }
}

// Returns true only if the flag changed. With duplicate ids only the first placement is
// considered, even if it is already active. The sound itself starts in a later Update, once the
// listener is in range.
bool soPlacementManager::ActivatePlacement(int32_t placementId)
{
    for (int32_t i = 0; i < m_count; ++i)
        if (m_placements[i]->placementId == placementId)
        {
            if (m_placements[i]->active != 0)
                return false;
            m_placements[i]->active = 1;
            return true;
        }
    return false;
}

bool soPlacementManager::DeactivatePlacement(int32_t placementId)
{
    for (int32_t i = 0; i < m_count; ++i)
        if (m_placements[i]->placementId == placementId)
        {
            // As with activation, an unchanged flag gives false. A sound that is playing is
            // stopped by the next Update.
            if (m_placements[i]->active == 0)
                return false;
            m_placements[i]->active = 0;
            return true;
        }
    return false;
}

void soPlacementManager::Update()
{
    const soSoundManager* manager = soSoundManager::GetInstance();
    // Without a sound manager, placements play at full volume and normal frequency and are not
    // paused.
    const float volume = manager != nullptr ? manager->GetCategoryVolume(soSoundCategory_Effects) : 1.0f;
    const float frequency = manager != nullptr ? manager->GetFrequencyScale() : 1.0f;
    const bool paused = manager != nullptr && manager->IsCategoryPaused(soSoundCategory_Effects);
    const maVector3D listener = SNV::System::GetListenerPosition(0);
    const maVector3D still(0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < m_count; ++i)
    {
        soPlacement* placement = m_placements[i];
        if (placement->active != 0 && placement->properties != nullptr)
        {
            // Starting and stopping go by the distance to position, which is the centre of a shape
            // or the start of a line, and not by the nearest point used for the 3D position below.
            const float distance = maVector3D::Distance(placement->position, listener);
            const float range = placement->properties->GetAudibleRange();
            // Both range tests are strict, so at a distance exactly equal to the range a silent
            // placement stays silent and a playing one goes on.
            if (placement->sound == nullptr && range > distance)
            {
                SNV::Sound* sound = nullptr;
                if (placement->isStreamed != 0)
                {
                    SNV::Stream* stream = SNV::SoundSystem::CreateStream(placement->properties);
                    if (stream != nullptr)
                        stream->Load();
                    sound = stream;
                }
                else
                    sound = SNV::SoundSystem::CreateSample(placement->properties);
                if (sound != nullptr)
                {
                    sound->SetLoopCount(-1);
                    // Started paused so that nothing is heard before volume and frequency are set
                    // further down, where SetPaused then applies the state of the effects
                    // category.
                    sound->SetPaused(true);
                    sound->Play();
                }
                // If creation failed this stores null, and the next Update tries again while the
                // listener is in range.
                placement->sound = sound;
            }
            else if (placement->sound != nullptr && distance > range)
                SoStopSound(placement);
        }
        else
            SoStopSound(placement);

        SNV::Sound* sound = placement->sound;
        if (sound == nullptr)
            continue;
        // Also catches sounds stopped above or ended by themselves. Once released, the pointer
        // must be cleared, because null is what allows a new sound to be created.
        if (sound->HasState(SNV::SoundState_Playing))
        {
            sound->SetVolume(volume);
            sound->SetFrequency(frequency);
            sound->SetPaused(paused);
            sound->Set3DAttributes(placement->GetSoundPosition(listener), still);
        }
        else
        {
            sound->Release();
            placement->sound = nullptr;
        }
    }
}

// Drops the sounds but keeps placements and their active flags, so a later Update starts those in
// range anew.
void soPlacementManager::Reset()
{
    for (int32_t i = 0; i < m_count; ++i)
        if (m_placements[i]->sound != nullptr)
        {
            m_placements[i]->sound->Release();
            m_placements[i]->sound = nullptr;
        }
}

void soPlacementManager::Serialise(utlSerializer& serializer)
{
    // Only the flags are passed, in creation order and without ids or a count, so saving and
    // loading need the same placements created in the same order. Sounds follow the flags at the
    // next Update.
    for (int32_t i = 0; i < m_count; ++i)
        serializer.Serialise(&m_placements[i]->active, 1);
}

bool soPlacement_Activate(int32_t placementId)
{
    soPlacementManager* placements = soPlacementManager::GetInstance();
    // False can mean no manager, an unknown id or a placement that was already active.
    return placements != nullptr && placements->ActivatePlacement(placementId);
}

bool soPlacement_Deactivate(int32_t placementId)
{
    soPlacementManager* placements = soPlacementManager::GetInstance();
    return placements != nullptr && placements->DeactivatePlacement(placementId);
}
