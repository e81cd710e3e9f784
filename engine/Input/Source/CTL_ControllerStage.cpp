/*
 * Passes a controller's calls down a singly linked chain of receivers, running a stage's own hook
 * before the next receiver is called. Detach is the exception and unwinds from the far end.
 * Attaching stores the controller, which SetNext later uses to attach a receiver linked in
 * afterwards.
 */
#include "Input/CTL_ControllerStage.h"

ctlControllerStage::ctlControllerStage() {}

ctlControllerStage::~ctlControllerStage() {}

void ctlControllerStage::Notify(ctlController* controller)
{
    StageNotify(controller);
    if (m_next != nullptr)
        m_next->Notify(controller);
}

bool ctlControllerStage::Update(int32_t value, ctlController* controller)
{
    const bool result = StageUpdate(value, controller);
    // The stage's own result counts just at the end of the chain: if this stage gives true and the
    // next gives false, the caller gets false.
    if (m_next != nullptr)
        return m_next->Update(value, controller);
    return result;
}

void ctlControllerStage::OnDisconnected(ctlController* controller)
{
    StageDisconnected(controller);
    if (m_next != nullptr)
        m_next->OnDisconnected(controller);
}

void ctlControllerStage::OnReconnected(ctlController* controller)
{
    StageReconnected(controller);
    if (m_next != nullptr)
        m_next->OnReconnected(controller);
}

void ctlControllerStage::Attach(ctlController* controller)
{
    m_controller = controller;
    StageAttach(controller);
    if (m_next != nullptr)
        m_next->Attach(controller);
}

void ctlControllerStage::Detach()
{
    if (m_next != nullptr)
        m_next->Detach();
    // The hook runs before the controller is cleared, so GetController still works inside it.
    StageDetach();
    m_controller = nullptr;
}

bool ctlControllerStage::Refresh(ctlInputList& inputs)
{
    const bool result = ctlInputReceiver::Refresh(inputs);
    if (m_next != nullptr)
        return m_next->Refresh(inputs);
    return result;
}

ctlInputReceiver* ctlControllerStage::SetNext(ctlInputReceiver* next)
{
    ctlInputReceiver* previous = m_next;
    m_next = next;
    // An unattached stage stores the link alone; its later Attach reaches the new receiver.
    if (m_controller != nullptr && next != nullptr)
        next->Attach(m_controller);
    return previous;
}

void ctlControllerStage::StageNotify(ctlController*) {}

bool ctlControllerStage::StageUpdate(int32_t, ctlController*)
{
    return false;
}

void ctlControllerStage::StageDisconnected(ctlController*) {}

void ctlControllerStage::StageReconnected(ctlController*) {}

void ctlControllerStage::StageAttach(ctlController*) {}

void ctlControllerStage::StageDetach() {}
