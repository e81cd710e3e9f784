#pragma once
// What moves the online menus from one state to another: an object that answers the next state's
// id (36: stay). An action is an element of a page the player can trigger; its callback computes
// the answer and its validation callback must pass before the host lets it run (the page's
// ValidateAction asks it; Execute does not). A change-state action answers its target. The
// callbacks: a fixed target, or a member function of a state (not owned) that reads the page and
// may start a service call.

#include <cstdint>

#include "kit/ClientUI/Foundation/UIElement.h"

namespace Ostrel
{
// The state id that means no transition.
constexpr uint32_t UINoTransition = 36;

class UICallbackRoot : public RootObject
{
public:
    virtual ~UICallbackRoot() = default;
    virtual uint32_t Call() = 0;
};

class ChangeStateCallback : public UICallbackRoot
{
public:
    explicit ChangeStateCallback(uint32_t targetStateId) : m_target(targetStateId) {}
    uint32_t Call() override { return m_target; }

private:
    uint32_t m_target;
};

template <class T>
class UICallback : public UICallbackRoot
{
public:
    typedef uint32_t (T::*Member)();
    UICallback(T* object, Member member) : m_object(object), m_member(member) {}
    uint32_t Call() override { return (m_object->*m_member)(); }

private:
    T* m_object;
    Member m_member;
};

class UIActionValidationCallbackBase : public RootObject
{
public:
    virtual ~UIActionValidationCallbackBase() = default;
    virtual bool Validate() = 0;
};

class UIAction : public UIElement
{
public:
    // The kinds the host reads with an action.
    enum Kind : uint32_t
    {
        Forward = 1,
        Backward = 2,
        Third = 3,
        Fourth = 4
    };

    // Takes over the callback, the status callback and the validation callback.
    UIAction(UICallbackRoot* callback, uint32_t actionId, uint32_t kind, UIStatusCallbackBase* statusCallback,
             UIActionValidationCallbackBase* validation = nullptr);
    ~UIAction() override;

    // 36 while the refreshed status is not 0 (the callback is not called); else the callback's
    // answer (36 without one).
    virtual uint32_t Execute();
    // True without a validation callback.
    bool Validate();
    uint32_t GetKind() const { return m_kind; }

private:
    uint32_t m_kind;
    UICallbackRoot* m_callback;
    UIActionValidationCallbackBase* m_validation;
};

class UIChangeStateAction : public UIAction
{
public:
    UIChangeStateAction(uint32_t actionId, uint32_t kind, uint32_t targetStateId,
                        UIStatusCallbackBase* statusCallback = nullptr)
        : UIAction(nullptr, actionId, kind, statusCallback), m_target(targetStateId)
    {
    }
    uint32_t Execute() override { return m_target; }
    uint32_t GetTarget() const { return m_target; }

private:
    uint32_t m_target;
};
}  // namespace Ostrel
