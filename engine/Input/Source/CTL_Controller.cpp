#include "Input/CTL_Controller.h"

#include "Input/CTL_ControllerImplementor.h"
#include "Input/CTL_ControllerStage.h"
#include "Input/CTL_NullDevice.h"
#include "Input/CTL_Recording.h"

namespace
{
ctlImplementorFactory s_implementorFactory = nullptr;
}

ctlControllerImplementor* ctl_CreateImplementor()
{
    if (s_implementorFactory != nullptr)
    {
        ctlControllerImplementor* implementor = s_implementorFactory();
        if (implementor != nullptr)
            return implementor;
    }
    return new ctlControllerImplementor_Null();
}

void ctl_SetImplementorFactory(ctlImplementorFactory factory)
{
    s_implementorFactory = factory;
}

bool ctl_HasPlayerInput()
{
    return s_implementorFactory != nullptr;
}

ctlController::ctlController() : m_implementor(ctl_CreateImplementor())
{
    Construct();
}

ctlController::ctlController(ctlControllerImplementor* implementor) : m_implementor(implementor)
{
    Construct();
}

void ctlController::Construct()
{
    if (m_implementor != nullptr)
    {
        m_implementor->SetInputList(&m_inputs);
        m_connected = m_implementor->GetConnectionState() == ctlConnectionState_Connected;
    }
    Update();
}

ctlController::~ctlController()
{
    if (m_stage != nullptr)
        m_stage->Detach();
    // The implementor deletes the inputs it made; whatever is left goes here.
    delete m_implementor;
    m_implementor = nullptr;
    for (ctlSingleInput* input : m_inputs)
        delete input;
    m_inputs.clear();
}

ctlControllerStage* ctlController::SetStage(ctlControllerStage* stage)
{
    ctlControllerStage* previous = m_stage;
    m_stage = stage;
    if (stage != nullptr)
    {
        stage->Attach(this);
        if (m_implementor != nullptr && m_implementor->GetConnectionState() == ctlConnectionState_Connected)
            stage->Refresh(m_inputs);
    }
    if (previous != nullptr)
        previous->Detach();
    return previous;
}

void ctlController::SetEnabled(bool enabled)
{
    if (m_stage != nullptr)
        m_stage->SetEnabled(enabled);
    m_enabled = enabled;
}

int32_t ctlController::GetInputPosition(int32_t code) const
{
    return m_implementor != nullptr ? m_implementor->GetInputPosition(code) : int32_t(ctlInputCode_NotFound);
}

int32_t ctlController::GetInputCode(int32_t position) const
{
    if (m_implementor == nullptr)
        return -1;
    for (const auto& [code, at] : m_implementor->GetCodeMap())
    {
        if (at == position)
            return code;
    }
    return -1;
}

void ctlController::Reattach()
{
    if (m_stage == nullptr)
        return;
    m_stage->Attach(this);
    if (m_stage->IsEnabled())
        m_stage->Refresh(m_inputs);
}

void ctlController::Update()
{
    if (!m_enabled)
        return;
    for (ctlSingleInput* input : m_inputs)
        input->BeginUpdate();
    if (m_implementor == nullptr)
        return;
    const int32_t state = m_implementor->GetConnectionState();
    if (m_stage != nullptr && state != 2 && m_implementor->ReportsConnection())
    {
        if (m_connected && state == ctlConnectionState_Disconnected)
        {
            m_stage->OnDisconnected(this);
            m_connected = false;
        }
        else if (!m_connected && state == ctlConnectionState_Connected)
        {
            m_stage->OnReconnected(this);
            m_connected = true;
        }
    }
    if (m_connected && m_implementor->Poll(0))
    {
        if (m_controllerIndex == 0)
        {
            if (ctlInputRecorder* recorder = ctl_GetRecorder())
                recorder->Record(*this);
        }
        if (m_stage != nullptr && m_stage->IsEnabled())
            m_stage->Notify(this);
        for (ctlSingleInput* input : m_inputs)
            input->EndUpdate();
        if (m_stage != nullptr && m_stage->IsEnabled())
            m_stage->Refresh(m_inputs);
        return;
    }
    if (m_stage != nullptr && m_stage->IsEnabled())
        m_stage->Notify(this);
}

void ctlController::UpdateStages(int32_t value)
{
    if (m_enabled && m_stage != nullptr && (m_connected || m_implementor == nullptr))
        m_stage->Update(value, this);
}
