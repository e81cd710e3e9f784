/*
 * Two things end the notice: the time since it was built and a dismissed flag shared by all
 * instances. The input handler just sets the flag; UpdateScreen reads it together with the clock
 * and posts the end command, so the command leaves from the update and not from input handling.
 * The behaviour keeps the endCommand attribute until CreateFocusObject passes it to the screen.
 */
#include "FrontEnd/Screens/FE_AutosaveMessage.h"

#include <cstring>

#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "FrontEnd/FE_EndCommand.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_RewardManager.h"

namespace
{
// Set by the first dismissal; nothing clears it.
bool s_autosaveDismissed = false;

bool AutosaveActivateThunk(void* object, const ctlInputData& data)
{
    // Connect was given a muloAutosaveMessage pointer, so the cast back from void has to name that
    // same type.
    return static_cast<muloAutosaveMessage*>(object)->OnActivatePressed(data);
}
} // namespace

muloAutosaveMessage::muloAutosaveMessage(fwFlowNode* owner, const char* movie, float width, float height,
                                         const char* endCommand)
    : muloQuillaneFocusObject(owner, movie, width, height),
      m_startTime(muloQuillaneSystem_Now()),
      m_endCommand(endCommand != nullptr ? endCommand : "")
{
    // Without an input or signal manager nothing is connected, and the notice still ends by time.
    twInputManager* input = twInputManager::GetInstance();
    if (ctlSignalManager* signals = input != nullptr ? input->GetSignalManager(0) : nullptr)
        m_activate.Connect(*signals, "Activate", this, &AutosaveActivateThunk, 0);
}

muloAutosaveMessage::~muloAutosaveMessage()
{
    m_activate.DisconnectAll();
}

bool muloAutosaveMessage::OnActivatePressed(const ctlInputData& data)
{
    if (data.IsPressed())
        s_autosaveDismissed = true;
    return true;
}

bool muloAutosaveMessage::IsDismissed()
{
    return s_autosaveDismissed;
}

void muloAutosaveMessage::UpdateScreen()
{
    // Built at 10.0 on this clock, the notice starts posting at the first update that reads 14.0
    // or later.
    if (s_autosaveDismissed || muloQuillaneSystem_Now() - m_startTime >= kShowSeconds)
    {
        ++m_endPosts;
        muloEndCommand_Post(GetOwner(), m_endCommand.c_str());  // every frame until the screen goes
    }
    muloQuillaneFocusObject::UpdateScreen();
}

muloAutosaveMessageBehaviour::muloAutosaveMessageBehaviour()
{
    muloQuillaneFocusObjectBehaviour::SetAttribute(crString("configuration"), crString("StartScreen"));
}

void muloAutosaveMessageBehaviour::SetAttribute(const crString& name, const crString& value)
{
    if (std::strcmp(name.c_str(), "endCommand") == 0)
        m_endCommand = value;
    else
        muloQuillaneFocusObjectBehaviour::SetAttribute(name, value);
}

void muloAutosaveMessageBehaviour::OnActivate()
{
    // Started before the base's activation makes the message, whose constructor already reads this
    // system's clock.
    muloQuillaneSystem_Start(0);
    muloQuillaneFocusObjectBehaviour::OnActivate();
}

muloQuillaneFocusObject* muloAutosaveMessageBehaviour::CreateFocusObject(float width, float height)
{
    return new muloAutosaveMessage(GetOwner(), GetFile().c_str(), width, height, m_endCommand.c_str());
}

void muloAutosaveMessageBehaviour::OnDeactivate()
{
    if (meRewardManager* rewards = meRewardManager::GetInstance())
    {
        // The global pool is current just for Acknowledge; the pop comes before the base does its
        // own pool handling.
        coMemoryPools::PushPool(coMemoryPoolType_Global);
        rewards->Acknowledge();
        coMemoryPools::PopPool(coMemoryPoolType_Global);
    }
    muloQuillaneFocusObjectBehaviour::OnDeactivate();
}
