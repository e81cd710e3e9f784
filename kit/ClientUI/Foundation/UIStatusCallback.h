#pragma once
// What decides whether an element of the online UI is available: 0 available, anything else not.
// A status callback belongs to the element that holds it. The constant form answers its value;
// the state-bound form calls a member function of a state it does not own.

#include <cstdint>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class UIStatusCallbackBase : public RootObject
{
public:
    virtual ~UIStatusCallbackBase() = default;
    virtual UIStatusCallbackBase* Clone() const = 0;
    virtual int32_t GetStatus() = 0;
};

class UIStatusConstant : public UIStatusCallbackBase
{
public:
    explicit UIStatusConstant(int32_t value) : m_value(value) {}
    UIStatusCallbackBase* Clone() const override { return new UIStatusConstant(m_value); }
    int32_t GetStatus() override { return m_value; }

private:
    int32_t m_value;
};

template <class T>
class UIStatusCallback : public UIStatusCallbackBase
{
public:
    typedef int32_t (T::*Member)();
    UIStatusCallback(T* object, Member member) : m_object(object), m_member(member) {}
    UIStatusCallbackBase* Clone() const override { return new UIStatusCallback(m_object, m_member); }
    int32_t GetStatus() override { return (m_object->*m_member)(); }

private:
    T* m_object;
    Member m_member;
};
}  // namespace Ostrel
