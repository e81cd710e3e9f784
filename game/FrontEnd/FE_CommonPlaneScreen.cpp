/*
 * Shows one plane at a time by stepping a loading state once per frame. SetPlane releases the old
 * model and restarts a pause; Update waits for the release, counts the pause, then loads, streams
 * and places the new model. From then on each frame turns the elapsed time into a matrix for the
 * place hook. The hook table is shared by all views, while the state, timer and fly-in belong to
 * each view.
 */
#include "FrontEnd/FE_CommonPlaneScreen.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "Database/DB_Folder.h"
#include "Maths/MA_VectorValue.h"
#include "Database/DB_ObjectManager.h"
#include "Metagame/ME_FrontEndRecords.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr const char* kPlanesFolder = "global/metagame/planes";
// Held by pointer, so the table has to outlive its use here. Each function in it may be null on
// its own, because every call checks first.
const muloPlaneModelHooks* s_model = nullptr;
} // namespace

void muloCommonPlaneScreen_SetModelHooks(const muloPlaneModelHooks* hooks)
{
    s_model = hooks;
}

// ---------------------------------------------------------------------------
// The fly-in

muloPlanePresentation::muloPlanePresentation(const maVector3D& start, const maVector3D& end, float time)
    : flyInTime(time), startPosition(start), endPosition(end), baseOrientation(maMatrix4x4_Identity)
{
    // The heading comes from the whole path, end minus start, and is worked out once; Update
    // changes only the position in this matrix.
    maMatrix4x4_MakeOrientation(&baseOrientation, start, maVector3D_Sub(end, start), maVector3D(0.0f, 1.0f, -0.3f));
}

float muloPlanePresentation::Progress() const
{
    // The records always give a positive time; anything else arrives at once.
    if (!(flyInTime > 0.0f))
        return 1.0f;
    const float t = std::min(elapsed, flyInTime) / flyInTime;
    if (t >= 1.0f)
        return 1.0f;
    // Cubic ease-out: halfway in time, t is 0.5, from is -0.5 and the result 0.875, so the plane
    // covers most of the way early and slows towards the end.
    const float from = t - 1.0f;
    return from * from * from + 1.0f;
}

maMatrix4x4 muloPlanePresentation::Update(float dt)
{
    // The elapsed time itself is never capped, only the copy in Progress, so rocking and bobbing
    // go on after arrival.
    elapsed += dt;
    const float eased = Progress();
    maVector3D position;
    maVector3_Lerp(&position, eased, startPosition, endPosition);
    maMatrix4x4_SetAxis(&baseOrientation, 3, position, 1.0f);
    maMatrix4x4 rock;
    maMatrix4x4_FromRotationAboutAxis(
        &rock, maRotationAboutAxis{std::sin(elapsed * kRockFrequency) * kRockAmplitude, maVector3D(0.0f, 0.0f, 1.0f)});
    maMatrix4x4 matrix;
    maMatrix4x4_Multiply(&matrix, baseOrientation, rock);
    const maVector3D bob =
        maVector3D_Scaled(maMatrix4x4_GetAxis(baseOrientation, 1), std::cos(kBobFrequency * elapsed) * kBobAmplitude);
    // Set after the multiply, so the rock turns the plane without moving it off its path. The bob
    // runs along the plane's own axis 1, up to 0.25 either way.
    maMatrix4x4_SetAxis(&matrix, 3, maVector3D_Add(position, bob), 1.0f);
    return matrix;
}

// ---------------------------------------------------------------------------
// The view

muloCommonPlaneScreen::muloCommonPlaneScreen() = default;

muloCommonPlaneScreen::~muloCommonPlaneScreen()
{
    UnloadPlane();
}

feSelectablePlane* muloCommonPlaneScreen::FindSelectablePlane(const char* name)
{
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->FindFolder(kPlanesFolder);
    if (folder == nullptr)
        return nullptr;
    for (uint32_t index = 0; index < folder->GetObjectCount(); ++index)
    {
        dbNamedObject* object = folder->GetObjectAt(index);
        // The comparison ignores case. An object with the right name but another type is passed
        // over and the search goes on.
        if (name != nullptr && strcasecmp(object->GetName(), name) == 0)
            if (auto* plane = dynamic_cast<feSelectablePlane*>(object))
                return plane;
    }
    crLog_Warning("Failed to find front end database information for plane %s\n", name != nullptr ? name : "");
    // Still null for an empty folder or when the first object is no selectable plane, so callers
    // have to check.
    return folder->GetObjectCount() != 0 ? dynamic_cast<feSelectablePlane*>(folder->GetObjectAt(0)) : nullptr;
}

void muloCommonPlaneScreen::FitToWidescreen(int32_t& width, int32_t& height)
{
    // 2560x1080 is too wide and becomes 1920x1080; 1024x768 is too tall and becomes 1024x576. A
    // height of 0 or less skips the division and is worked out from the width.
    if (height > 0 && float(width) / float(height) > kWidescreen)
        width = int32_t(std::lround(float(height) * kWidescreen));
    else
        height = int32_t(std::lround(float(width) / kWidescreen));
}

// Not a plain offset: kinds 3 and 4 go to slots 3 and 2. Slot 4 is reached only by kinds without a
// case, such as 6 and 8.
int32_t muloCommonPlaneScreen::WeaponSlotOfKind(int32_t kind)
{
    switch (kind)
    {
    case 1: return 0;
    case 2: return 1;
    case 3: return 3;
    case 4: return 2;
    case 5: return 6;
    case 7: return 5;
    case 9: return 7;
    default: return 4;
    }
}

// Every call restarts the pause, so a name replaced before the pause ends is never loaded. The
// background image is set at once, ahead of the model.
void muloCommonPlaneScreen::SetPlane(const char* name)
{
    UnloadPlane();
    m_requested = crString(name != nullptr ? name : "");
    const feSelectablePlane* record = FindSelectablePlane(m_requested.c_str());
    m_background = record != nullptr ? record->ImageFile : crString("");
    m_switchPause = true;
    m_switchTimer = 0.0f;
}

void muloCommonPlaneScreen::UnloadPlane()
{
    // Lets the release hook run once per load and leaves a release already under way undisturbed.
    if (!m_hasInstance)
        return;
    m_presentation.reset();
    m_presented = false;
    m_hasInstance = false;
    if (s_model != nullptr && s_model->release != nullptr)
        s_model->release();
    m_planeState = Plane_Releasing;
}

void muloCommonPlaneScreen::LoadPlaneModel(const char* name)
{
    // An empty name leaves m_hasInstance false, by which UpdatePlaneLoading knows that there is
    // nothing to wait for.
    if (name == nullptr || name[0] == '\0')
        return;
    m_loaded = crString(name);
    UnloadPlane();
    ++m_loads;
    if (s_model != nullptr && s_model->load != nullptr)
        s_model->load(name);
    m_hasInstance = true;
}

// Takes one step per call; false tells Update to present nothing this frame. Without hooks a named
// plane goes from Start to Streaming, to Place, to Shown in three calls, and only the third
// returns true.
bool muloCommonPlaneScreen::UpdatePlaneLoading()
{
    switch (m_planeState)
    {
    case Plane_Start:
    case Plane_Load:
        LoadPlaneModel(m_requested.c_str());
        m_planeState = m_hasInstance ? Plane_Streaming : Plane_Start;
        return !m_hasInstance;
    case Plane_Streaming:
        if (s_model == nullptr || s_model->streamed == nullptr || s_model->streamed())
            m_planeState = Plane_Place;
        return false;
    case Plane_Place:
        SetupPlaneInstance();
        m_planeState = Plane_Shown;
        return true;
    case Plane_Shown:
        return true;
    case Plane_Releasing:
        if (s_model == nullptr || s_model->released == nullptr || s_model->released())
        {
            m_planeState = Plane_Start;
            return true;
        }
        return false;
    default:
        return true;
    }
}

void muloCommonPlaneScreen::SetupPlaneInstance()
{
    // The flight path and image of the record (the first record's for an unknown name); the model
    // is the one of the name itself.
    const feSelectablePlane* record = FindSelectablePlane(m_loaded.c_str());
    // Without any record the path is one unit long, which still gives a heading, and the time of 0
    // puts the plane at its end at once.
    if (record != nullptr)
        m_presentation =
            std::make_unique<muloPlanePresentation>(record->StartPosition, record->EndPosition, record->FlyInTime);
    else
        m_presentation = std::make_unique<muloPlanePresentation>(maVector3D(0, 0, 0), maVector3D(0, 0, 1), 0.0f);
    m_presented = true;
}

void muloCommonPlaneScreen::Update(float dt)
{
    // While a pause is pending, a release must finish before the timer runs, so the pause counts
    // from the end of the release.
    if (!m_switchPause || (m_planeState != Plane_Shown && m_planeState != Plane_Start))
    {
        if (!UpdatePlaneLoading())
            return;
    }
    else
    {
        // Tested before dt is added: with frames of 0.15 s the timer reaches 0.15, then 0.3, the
        // third call ends the pause and the fourth starts the load.
        if (m_switchTimer > kSwitchPause)
        {
            m_switchTimer = 0.0f;
            m_switchPause = false;
        }
        else
        {
            m_switchTimer += dt;
        }
    }
    if (m_presentation != nullptr && m_presented)
    {
        const maMatrix4x4 matrix = m_presentation->Update(dt);
        if (s_model != nullptr && s_model->place != nullptr)
            s_model->place(matrix);
    }
}

void muloCommonPlaneScreen::Render()
{
    // The model is drawn by the graphics side through its hooks; the movie goes on top.
}
