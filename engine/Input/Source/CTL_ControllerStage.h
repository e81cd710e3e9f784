#pragma once
// ctlControllerStage: a receiver placed in a controller's chain. Every receiver call runs the
// stage's own hook and then goes on to the next receiver; derived stages override the hooks.

#include "Input/CTL_InputReceiver.h"

class ctlControllerStage : public ctlInputReceiver
{
public:
    ctlControllerStage();
    ~ctlControllerStage() override;

    void Notify(ctlController* controller) override;
    bool Update(int32_t value, ctlController* controller) override;
    void OnDisconnected(ctlController* controller) override;
    void OnReconnected(ctlController* controller) override;
    void Attach(ctlController* controller) override;
    void Detach() override;
    bool Refresh(ctlInputList& inputs) override;

    // Stores the next receiver and, while this stage is attached, attaches it. The previous
    // next receiver is returned, not detached.
    ctlInputReceiver* SetNext(ctlInputReceiver* next);
    ctlInputReceiver* GetNext() const { return m_next; }
    ctlController* GetController() const { return m_controller; }

protected:
    virtual void StageNotify(ctlController* controller);
    virtual bool StageUpdate(int32_t value, ctlController* controller);
    virtual void StageDisconnected(ctlController* controller);
    virtual void StageReconnected(ctlController* controller);
    virtual void StageAttach(ctlController* controller);
    virtual void StageDetach();

private:
    ctlInputReceiver* m_next = nullptr;
    ctlController* m_controller = nullptr;
};
