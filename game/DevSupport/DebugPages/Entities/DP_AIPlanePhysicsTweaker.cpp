/*
 * Edits the flight rows of an archive in place through one table of float fields. The constructor
 * turns each table entry into a slider, ShowRecord points m_record at the row for m_index and
 * copies its values into the controls, and OnSlider writes a moved slider straight back into that
 * row. Table index and slider index are the same number, which is how a field finds its control. A
 * null m_record means no row is shown, and editing and saving then do nothing. Save is the
 * separate step that takes the row to the plane's database object and file.
 */
#include "DevSupport/DebugPages/Entities/DP_AIPlanePhysicsTweaker.h"

#include <cstddef>
#include <cstring>

#include "AI/Flight/AI_PhysicsPropertiesArchive.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugSave.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Tracing/CR_Log.h"

namespace
{
// One slider's description. The offset is the field's byte position in aiFlightPhysicsRow, so one
// entry serves both reading and writing; the field must be a float, because dpTweaker_Field
// reinterprets its bytes as one.
struct SliderField
{
    const char* label;
    size_t offset;
    float initial, minimum, maximum, step;
    float x, y;
};

#define DP_FIELD(name) offsetof(aiFlightPhysicsRow, name)
// Positions are set by hand in two columns with 32 units between rows, for example 121, 153, 185
// at x = 50. An added entry gets its slider and row access without further code but needs a free
// position: the second column ends at 377 and the "< Prev" button is at 441.
const SliderField kSliders[] = {
    {"Min Air Speed", DP_FIELD(MinAirSpeed), 0.0f, 0.0f, 500.0f, 0.1f, 50.0f, 121.0f},
    {"Max Air Speed", DP_FIELD(MaxAirSpeed), 0.0f, 0.0f, 500.0f, 0.1f, 50.0f, 153.0f},
    {"Max Air Speed Vs Player", DP_FIELD(MaxAirSpeedVsPlayer), 0.0f, 0.0f, 500.0f, 0.1f, 50.0f, 185.0f},
    {"Throttle Acceleration", DP_FIELD(ThrottleAcceleration), 0.0f, 0.0f, 100.0f, 0.1f, 50.0f, 217.0f},
    {"Throttle Deceleration", DP_FIELD(ThrottleDeceleration), 0.0f, 0.0f, 100.0f, 0.1f, 50.0f, 249.0f},
    {"Dive Acceleration", DP_FIELD(DiveAcceleration), 0.0f, 0.0f, 200.0f, 0.1f, 50.0f, 281.0f},
    {"Dive Min Speed Mul", DP_FIELD(DiveMinSpeedMultiplier), 1.0f, 0.0f, 5.0f, 0.01f, 50.0f, 313.0f},
    {"Dive Max Speed Mul", DP_FIELD(DiveMaxSpeedMultiplier), 1.0f, 0.0f, 5.0f, 0.01f, 50.0f, 345.0f},
    {"Climb Deceleration", DP_FIELD(ClimbDeceleration), 0.0f, 0.0f, 200.0f, 0.1f, 50.0f, 377.0f},
    {"Climb Min Speed Mul", DP_FIELD(ClimbMinSpeedMultiplier), 1.0f, 0.0f, 5.0f, 0.01f, 50.0f, 409.0f},
    {"Climb Max Speed Mul", DP_FIELD(ClimbMaxSpeedMultiplier), 1.0f, 0.0f, 5.0f, 0.01f, 50.0f, 441.0f},
    {"Pitch Acceleration", DP_FIELD(PitchAcceleration), 0.0f, 0.0f, 20.0f, 0.01f, 50.0f, 473.0f},
    {"Pitch Deceleration", DP_FIELD(PitchDeceleration), 0.0f, 0.0f, 20.0f, 0.01f, 50.0f, 505.0f},
    {"Max Pitch Rate", DP_FIELD(MaxPitchRate), 0.01f, 0.01f, 3.0f, 0.001f, 50.0f, 537.0f},
    {"Max Inverted Pitch Rate", DP_FIELD(MaxInvertedPitchRate), 0.01f, 0.01f, 50.0f, 0.01f, 50.0f, 569.0f},
    {"Roll Acceleration", DP_FIELD(RollAcceleration), 0.0f, 0.0f, 20.0f, 0.01f, 50.0f, 601.0f},
    {"Roll Deceleration", DP_FIELD(RollDeceleration), 0.0f, 0.0f, 20.0f, 0.01f, 50.0f, 633.0f},
    {"Max Roll Rate", DP_FIELD(MaxRollRate), 0.01f, 0.01f, 5.0f, 0.001f, 310.0f, 89.0f},
    {"Yaw Acceleration", DP_FIELD(YawAcceleration), 0.0f, 0.0f, 20.0f, 0.01f, 310.0f, 121.0f},
    {"Yaw Deceleration", DP_FIELD(YawDeceleration), 0.0f, 0.0f, 20.0f, 0.01f, 310.0f, 153.0f},
    {"Max Yaw Rate", DP_FIELD(MaxYawRate), 0.01f, 0.01f, 3.0f, 0.001f, 310.0f, 185.0f},
    {"Max Bank Turn Rate", DP_FIELD(MaxBankTurnRate), 0.0f, 0.0f, 50.0f, 0.01f, 310.0f, 217.0f},
    {"Max Bank Roll Angle", DP_FIELD(MaxBankRollAngle), 0.0f, 0.0f, 360.0f, 0.1f, 310.0f, 249.0f},
    {"Gear Elasticity", DP_FIELD(GearElasticity), 0.0f, 0.0f, 100.0f, 0.1f, 310.0f, 281.0f},
    {"Gear Height", DP_FIELD(GearHeight), 0.0f, 0.0f, 50.0f, 0.01f, 310.0f, 313.0f},
    {"Gear Offset", DP_FIELD(GearOffset), 0.0f, 0.0f, 50.0f, 0.01f, 310.0f, 345.0f},
    {"Taxiing Rotation", DP_FIELD(TaxiingRotation), 0.0f, 0.0f, 50.0f, 0.01f, 310.0f, 377.0f},
};
#undef DP_FIELD
constexpr size_t kSliderCount = sizeof(kSliders) / sizeof(kSliders[0]);

float* dpTweaker_Field(aiFlightPhysicsRow* record, size_t slider)
{
    return reinterpret_cast<float*>(reinterpret_cast<char*>(record) + kSliders[slider].offset);
}

// Positions in m_buttons, fixed by the order of the addButton calls: Prev and Next take 1 and 2. A
// button inserted earlier shifts these numbers and those in the header's getters.
enum : int32_t
{
    kButton_UnitType = 0,
    kButton_Save = 3,
};
}  // namespace

const char* dpAIPlanePhysicsTweaker_UnitTypeName(int32_t unitType)
{
    switch (unitType)
    {
    case 1: return "Fighter";
    case 2: return "FighterBomber";
    case 3: return "DiveBomber";
    case 4: return "Bomber";
    case 14: return "NightFighter";
    default: return "Unknown";
    }
}

int32_t dpAIPlanePhysicsTweaker_NextUnitType(int32_t unitType)
{
    switch (unitType)
    {
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 14;
    // 14 has no case of its own: like an unlisted value it becomes 1, so one press brings a row
    // with an unlisted type into the cycle.
    default: return 1;
    }
}

dpAIPlanePhysicsTweaker::dpAIPlanePhysicsTweaker(aiPhysicsPropertiesArchive* archive)
    : twDebugPage("AI Plane Physics Tweaker", "Tarnwing", twDebugPage::kInputFlag),
      m_archive(archive != nullptr ? archive : aiPhysicsPropertiesArchive::GetCurrent())
{
    m_title = new twDebugControlTextLabel("Unknown");
    m_title->SetPosition({50.0f, 57.0f});
    AddControl(m_title);
    auto addButton = [this](const char* label, float x, float y, twDebugControlButton::Callback callback) {
        twDebugControlButton* button = new twDebugControlButton(label);
        button->SetPosition({x, y});
        button->SetCallback(callback, this);
        m_buttons.push_back(button);
        AddControl(button);
    };
    addButton("Fighter", 50.0f, 89.0f, [](void* page) { static_cast<dpAIPlanePhysicsTweaker*>(page)->CycleUnitType(); });
    // Sliders are pushed in table order, which lets m_sliders[i] stand for kSliders[i] in the
    // other methods. m_record is still null here, so a callback arriving during set-up would
    // change nothing.
    for (size_t i = 0; i < kSliderCount; ++i)
    {
        const SliderField& field = kSliders[i];
        twDebugControlFloat* slider = new twDebugControlFloat(field.label);
        slider->SetRange(field.minimum, field.maximum, field.step);
        slider->SetValue(field.initial);
        slider->SetPosition({field.x, field.y});
        slider->SetCallback(&OnSlider, this);
        m_sliders.push_back(slider);
        AddControl(slider);
    }
    addButton("< Prev", 310.0f, 441.0f, [](void* page) { static_cast<dpAIPlanePhysicsTweaker*>(page)->Previous(); });
    addButton("Next >", 310.0f, 473.0f, [](void* page) { static_cast<dpAIPlanePhysicsTweaker*>(page)->Next(); });
    addButton("Save properties.xml", 310.0f, 505.0f, [](void* page) { static_cast<dpAIPlanePhysicsTweaker*>(page)->Save(); });
    // Last, because ShowRecord indexes the buttons up to 3 and every slider.
    ShowRecord();
}

twDebugControlFloat* dpAIPlanePhysicsTweaker::FindSlider(const char* label) const
{
    for (size_t i = 0; i < kSliderCount; ++i)
        if (std::strcmp(kSliders[i].label, label) == 0)
            return m_sliders[i];
    return nullptr;
}

void dpAIPlanePhysicsTweaker::ShowRecord()
{
    // Cleared first so that an early return leaves no pointer to an earlier row and the edit
    // methods see null.
    m_record = nullptr;
    if (m_archive == nullptr || m_archive->GetFlightCount() == 0)
        return;
    // The page edits the live row the flight model reads.
    m_record = const_cast<aiFlightPhysicsRow*>(m_archive->GetFlightPhysicsProperties(m_index));
    if (m_record == nullptr)
        return;
    const char* plane = m_archive->GetFlightName(m_index);
    m_title->SetLabel(twDebug_Format("%s (%s)", plane, m_archive->IsPlayerRow(m_index) ? "Player" : "AI").c_str());
    m_buttons[kButton_UnitType]->SetLabel(dpAIPlanePhysicsTweaker_UnitTypeName(m_record->UnitType));
    for (size_t i = 0; i < kSliderCount; ++i)
        m_sliders[i]->SetValue(*dpTweaker_Field(m_record, i));
    m_buttons[kButton_Save]->SetLabel(twDebug_Format("Save %s database files", plane).c_str());
}

// The record a Prev or Next press left on the page.
void dpAIPlanePhysicsTweaker::LogRecordShown() const
{
    // The index is printed from zero, so the last of 5 rows reads "record 4 of 5". m_archive isn't
    // tested because both callers have already returned when it is null.
    crLog_Info("dpAIPlanePhysicsTweaker - record %d of %d: %s\n", int(m_index), int(m_archive->GetFlightCount()),
               m_title->GetText());
}

void dpAIPlanePhysicsTweaker::Previous()
{
    if (m_archive == nullptr || m_archive->GetFlightCount() == 0)
        return;
    // Wraps below zero: with 5 rows, index 0 gives -1 and so becomes 4, while 3 becomes 2.
    m_index = m_index - 1 < 0 ? m_archive->GetFlightCount() - 1 : m_index - 1;
    ShowRecord();
    LogRecordShown();
}

void dpAIPlanePhysicsTweaker::Next()
{
    if (m_archive == nullptr || m_archive->GetFlightCount() == 0)
        return;
    m_index = m_index + 1 >= m_archive->GetFlightCount() ? 0 : m_index + 1;
    ShowRecord();
    LogRecordShown();
}

void dpAIPlanePhysicsTweaker::CycleUnitType()
{
    if (m_record == nullptr)
        return;
    // The live row changes at once; ShowRecord then renews the button's word, for example Bomber
    // to NightFighter when 4 becomes 14.
    m_record->UnitType = dpAIPlanePhysicsTweaker_NextUnitType(m_record->UnitType);
    ShowRecord();
}

bool dpAIPlanePhysicsTweaker::Save()
{
    // A non-null record also proves that m_archive is non-null, since ShowRecord takes the record
    // from it.
    if (m_record == nullptr)
        return false;
    const char* plane = m_archive->GetFlightName(m_index);
    const bool player = m_archive->IsPlayerRow(m_index);
    // An AI row goes to the AI block even in a network game; only a player row is split between
    // the multiplayer and the player block.
    const aiPhysicsPropertiesArchive::FlightBlock block =
        !player ? aiPhysicsPropertiesArchive::FlightBlock_AI
        : m_archive->IsNetworkGame() ? aiPhysicsPropertiesArchive::FlightBlock_Multiplayer
                                     : aiPhysicsPropertiesArchive::FlightBlock_Player;
    // The name becomes part of a path, so one that fails this check ends the save before the
    // object or the file is touched.
    if (!twDebugSave_IsSafeName(plane))
    {
        crLog_Error("Refused to save [%s]: the name is not a plain file name\n", plane);
        return false;
    }
    const std::string path = std::string("global/swarms/planes/") + plane;
    dbNamedObject* object = gfxSwarmActorPlaneProperties_Find(plane);
    // The || keeps the copy from being tried without an object. The copy must succeed before the
    // object is written to its file; either failure gives the same log line, the only use of path.
    if (object == nullptr || !aiPhysicsPropertiesArchive::WriteFlightPhysicsProperties(plane, *m_record, block))
    {
        crLog_Error("Couldn't find [%s] in the database to write it out\n", path.c_str());
        return false;
    }
    return twDebugSave_WriteObject(object, "database/global/swarms/planes");
}

void dpAIPlanePhysicsTweaker::OnSlider(twDebugControlFloat* control, void* data)
{
    dpAIPlanePhysicsTweaker* page = static_cast<dpAIPlanePhysicsTweaker*>(data);
    if (page->m_record == nullptr)
        return;
    // The callback hands over only the control, so its address is looked up to find the field.
    for (size_t i = 0; i < kSliderCount; ++i)
        if (page->m_sliders[i] == control)
            *dpTweaker_Field(page->m_record, i) = control->GetValue();
}
