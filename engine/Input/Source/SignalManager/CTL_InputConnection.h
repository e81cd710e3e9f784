#pragma once
// Input handlers: a connection record binds a handler (a member function of an object, or a free
// function, taking the input data and returning true to consume it) to one named signal.

#include "Input/SignalManager/CTL_InputData.h"
#include "Input/SignalManager/UTL_CommandSignal.h"

typedef utlSignalConnection<const ctlInputData&> ctlInputConnection;
typedef utlSignalHead<const ctlInputData&> ctlSignalHead;
typedef ctlInputConnection::Method ctlInputMethod;
typedef ctlInputConnection::Function ctlInputFunction;

// The method thunk of T::Member, for connections bound to an object of T:
//     manager->Connect(index, this, ctlInputMethodOf<twHud, &twHud::OnPause>, nullptr, &m_pause);
template <class T, bool (T::*Member)(const ctlInputData&)>
constexpr ctlInputMethod ctlInputMethodOf = &utlSignalMethod<T, const ctlInputData&, Member>;
