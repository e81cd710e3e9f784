/*
 * Implements the kit-wide variable list as a singly linked chain through the variables themselves,
 * so registering allocates nothing. Variables add themselves on construction and remove themselves
 * on destruction. Changing the number of instances walks the chain and lets each variable make or
 * drop its own copies. The default port at the end is one such variable.
 */
#include "kit/Core/PseudoGlobalVariable.h"

namespace Ostrel
{
namespace
{
// Constant-initialised, so the list is there before the first variable registers at static
// initialisation; variables are made and destroyed on the program's first thread.
constinit PseudoGlobalVariableRoot* s_firstPseudoGlobal = nullptr;
constinit uint32_t s_pseudoGlobalCount = 0;
// Starts at 1, so a variable built before any change makes no copies.
constinit uint32_t s_kitInstanceCount = 1;

PseudoGlobalVariable<uint16_t> s_defaultPortVariable(9103);
}  // namespace

void PseudoGlobalVariableList::Add(PseudoGlobalVariableRoot* variable)
{
    // Cleared first, because the walks stop at a null link.
    variable->SetNext(nullptr);
    if (s_firstPseudoGlobal == nullptr)
    {
        s_firstPseudoGlobal = variable;
        s_pseudoGlobalCount = 1;
        return;
    }
    PseudoGlobalVariableRoot* last = s_firstPseudoGlobal;
    while (last->GetNext() != nullptr)
        last = last->GetNext();
    // Appending keeps indices in order of registration; a removal moves later ones down by one.
    last->SetNext(variable);
    ++s_pseudoGlobalCount;
}

void PseudoGlobalVariableList::Remove(PseudoGlobalVariableRoot* variable)
{
    PseudoGlobalVariableRoot* previous = nullptr;
    for (PseudoGlobalVariableRoot* v = s_firstPseudoGlobal; v != nullptr; previous = v, v = v->GetNext())
    {
        if (v != variable)
            continue;
        if (previous == nullptr)
            s_firstPseudoGlobal = v->GetNext();
        else
            previous->SetNext(v->GetNext());
        // A variable that is not in the list never gets here, and the count stays as it was.
        variable->SetNext(nullptr);
        --s_pseudoGlobalCount;
        return;
    }
}

PseudoGlobalVariableRoot* PseudoGlobalVariableList::GetAt(uint32_t index)
{
    PseudoGlobalVariableRoot* v = s_firstPseudoGlobal;
    // An index past the end runs off the chain and returns null.
    for (uint32_t i = 0; v != nullptr && i < index; ++i)
        v = v->GetNext();
    return v;
}

uint32_t PseudoGlobalVariableList::IndexOf(const PseudoGlobalVariableRoot* variable)
{
    uint32_t index = 0;
    for (PseudoGlobalVariableRoot* v = s_firstPseudoGlobal; v != nullptr; v = v->GetNext(), ++index)
    {
        if (v == variable)
            return index;
    }
    return 0xFFFF;
}

uint32_t PseudoGlobalVariableList::GetCount()
{
    return s_pseudoGlobalCount;
}

void PseudoGlobalVariableList::SetNumberOfInstances(uint32_t count)
{
    // Stored before the walk because CreateInstanceCopies reads it for its size. A count of 3
    // gives three copies at the default, replacing earlier ones; slot 0 stays unread, since
    // instance 0 uses the variable's own value.
    s_kitInstanceCount = count;
    for (PseudoGlobalVariableRoot* v = s_firstPseudoGlobal; v != nullptr; v = v->GetNext())
        v->CreateInstanceCopies();
}

void PseudoGlobalVariableList::ResetToOneInstance()
{
    for (PseudoGlobalVariableRoot* v = s_firstPseudoGlobal; v != nullptr; v = v->GetNext())
        v->DestroyInstanceCopies();
    s_kitInstanceCount = 1;
}

void PseudoGlobalVariableList::ResetInstance(uint32_t index)
{
    for (PseudoGlobalVariableRoot* v = s_firstPseudoGlobal; v != nullptr; v = v->GetNext())
        v->ResetInstance(index);
}

uint32_t PseudoGlobalVariableList::GetNumberOfInstances()
{
    return s_kitInstanceCount;
}

uint16_t GetDefaultPort()
{
    return s_defaultPortVariable.Get();
}

void SetDefaultPort(uint16_t port)
{
    s_defaultPortVariable.Set(port);
}
}  // namespace Ostrel
