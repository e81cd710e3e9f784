#pragma once
// Game code holds running effects two ways. An slEffectPointer is the handle to one instance:
// while set it keeps the instance's use count raised, so that the effect system does not
// reclaim it. An effect reference is a second placement of a running instance: the instance
// simulates once and each reference draws its components again under its own matrix.
// References live in particle-heap memory: the fixed fields, then one 32-bit component index
// per slot of the instance.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "SL_EffectPrototype.h"

class slEffectInstance;
class slScene;

struct slEffectPointer
{
    slEffectInstance* instance = nullptr;

    // Lowers the instance's use count when set and clears the handle; the instance runs on.
    void Release();
};

struct slEffectReference
{
    maMatrix4x4 matrix;  // written by the owner
    slEffectID prototype;
    slEffectInstance* instance;
    uint32_t componentCount;
    uint8_t enabled;  // 0: not drawn

    // Culls the instance's box under the reference's matrix in the view (a fixed cull distance,
    // no fade), prepares its particle emitters with skip set (the instance prepared them) and
    // registers the reference with the view's sorted phases; true when anything was submitted.
    bool SubmitToView(slScene* scene, float fieldOfView);
    // The sorted-phase callback: Render of the emitters of the phase under the matrix.
    static void RenderPhase(void* reference, int32_t phase);

    uint32_t* GetComponentIndex(uint32_t i) { return reinterpret_cast<uint32_t*>(this + 1) + i; }
    // Heap bytes of a reference to an instance with that many slots.
    static uint32_t SizeFor(uint32_t slots) { return uint32_t(sizeof(slEffectReference)) + 4u * slots; }
};

// Takes the reference's memory from the instance's effect system; null (warned) when the heap
// is full. Raises the instance's use and reference counts.
slEffectReference* slEffectReference_Create(slEffectInstance* instance);
// Lowers both counts again and gives the memory back.
void slEffectReference_Release(slEffectReference* reference);
