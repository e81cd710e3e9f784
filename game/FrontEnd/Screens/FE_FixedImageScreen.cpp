/*
 * Shows one picture for a set time and then tells the flow to move on. The behaviour gathers the
 * attributes, builds the screen on activation and puts it on the focus stack on start; from then
 * on Refresh checks the clock and draws. The behaviour owns the screen while the stack gets the
 * bare pointer, so stopping takes it off the stack before deactivation deletes it.
 */
#include "FrontEnd/Screens/FE_FixedImageScreen.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/CO_Display.h"
#include "FileIO/FI_File.h"
#include "FileIO/FI_FileSystem.h"
#include "FrontEnd/FE_EndCommand.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_UnitSquare.h"

pmTexture* muloFrontEnd_LoadRootTexture(const char* file)
{
    if (file == nullptr || file[0] == '\0')
        return nullptr;
    // Loose pictures below the data root, read while a file block or WAD is open (as videos
    // are): "<file>.dds", else "<file>.png". One that is in neither gives a texture without
    // pixels (the missing texture), as a load by name does.
    for (const char* extension : {".dds", ".png"})
    {
        const std::string path = std::string(file) + extension;
        fiFile picture;
        if (!picture.OpenOutsideWad(path.c_str(), fiOpen_Existing, fiKind_Read))
            continue;
        // The buffer is sized to the file first so that Read fills it in place. An empty file or a
        // short read does not end the search: a bad .dds still lets the .png be tried.
        std::string data(size_t(picture.GetSize()), '\0');
        const size_t read = data.empty() ? 0 : picture.Read(data.data(), data.size());
        picture.Close();
        if (read == data.size() && !data.empty())
            return pmTexture_CreateFromMemory(file, data.data(), data.size());
    }
    return pmTexture_CreateNamed(file);
}

muloFixedImageScreen::muloFixedImageScreen(fwFlowNode* owner, const char* file, const char* endCommand, float timeOut)
    : m_owner(owner), m_image(muloFrontEnd_LoadRootTexture(file)), m_timeOut(timeOut),
      m_endCommand(endCommand != nullptr ? endCommand : "")
{
}

muloFixedImageScreen::~muloFixedImageScreen()
{
    if (m_image != nullptr)
        pmTexture_Destroy(m_image);
    m_image = nullptr;
}

void muloFixedImageScreen::OnActivate()
{
    m_startTime = muloQuillaneSystem_Now();
}

void muloFixedImageScreen::UpdateStep()
{
    const double elapsed = muloQuillaneSystem_Now() - m_startTime;
    // The comparison is strict: with a time-out of 1 s, an elapsed time of exactly 1.0 posts
    // nothing and the next later step posts.
    if (m_timeOut <= 0.0f || elapsed > double(m_timeOut))
    {
        ++m_endPosts;
        muloEndCommand_Post(m_owner, m_endCommand.c_str());  // every frame until the screen goes
    }
}

void muloFixedImageScreen::Render() const
{
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmWriteMask_Set(15, 0);
    pmBlendState_Set(&pmBlendState_Opaque, 0xffffffffu);
    pmCommonShaderSymbols_SetDiffuseTexture(m_image);
    pmImmediate2D_DrawUnitSquare(0xffffffffu);
}

void muloFixedImageScreen::Refresh()
{
    // Runs before the hidden check, so the time-out and its end command still work while nothing
    // is drawn.
    UpdateStep();
    if (pmRenderControl_IsHidden())
        return;
    coDisplay_BeginFrame();
    Render();
    coDisplay_EndFrame(1);
}

muloFixedImageScreenBehaviour::~muloFixedImageScreenBehaviour()
{
    delete m_screen;
    m_screen = nullptr;
}

// Unknown names are ignored. Text that atof can't read gives 0, which ends the screen at its first
// step.
void muloFixedImageScreenBehaviour::SetAttribute(const crString& name, const crString& value)
{
    const char* key = name.c_str();
    if (std::strcmp(key, "file") == 0)
        m_file = value;
    else if (std::strcmp(key, "endCommand") == 0)
        m_endCommand = value;
    else if (std::strcmp(key, "timeOut") == 0)
        m_timeOut = float(std::atof(value.c_str()));
}

void muloFixedImageScreenBehaviour::OnActivate()
{
    // Frees a screen left by an earlier activation; deleting null does nothing.
    delete m_screen;
    m_screen = new muloFixedImageScreen(GetOwner(), m_file.c_str(), m_endCommand.c_str(), m_timeOut);
}

void muloFixedImageScreenBehaviour::OnStart()
{
    if (m_screen == nullptr)
        return;
    m_screen->Activate();
    if (fwFocusStack* stack = fwFocusStack::GetInstance())
        stack->PushFront(m_screen, false);
}

void muloFixedImageScreenBehaviour::OnStop()
{
    if (m_screen == nullptr)
        return;
    // Off the stack first, so that it no longer holds the pointer when OnDeactivate deletes the
    // screen.
    if (fwFocusStack* stack = fwFocusStack::GetInstance())
        stack->Remove(m_screen, true);
    m_screen->Deactivate();
}

void muloFixedImageScreenBehaviour::OnDeactivate()
{
    delete m_screen;
    m_screen = nullptr;
}
