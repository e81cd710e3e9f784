#pragma once
// A hold on one running effect that follows a moving thing: Start makes an instance of the
// prototype (counting the hold in the instance's use count) with a reference whose matrix
// places it; SetMatrix moves both; Stop gives both back. The handle neither copies nor moves.

#include "Maths/MA_Matrix.h"
#include "SL_Effects.h"

class slEffectHandle
{
public:
    slEffectHandle() = default;
    ~slEffectHandle() { Stop(); }
    slEffectHandle(const slEffectHandle&) = delete;
    slEffectHandle& operator=(const slEffectHandle&) = delete;

    // Stops what runs, then starts the prototype at the matrix. False (nothing running) without
    // a system or prototype, or when the system is full.
    bool Start(slEffectSystem* system, slEffectID prototype, const maMatrix4x4& matrix);
    void SetMatrix(const maMatrix4x4& matrix);
    // Releases the hold; nothing when nothing runs. After any system destroyed all its effects
    // (or itself) since Start, the handle only forgets.
    void Stop();

    bool IsRunning() const { return m_instance != nullptr; }
    slEffectInstance* GetInstance() const { return m_instance; }
    const slEffectReference* GetReference() const { return m_reference; }

private:
    slEffectSystem* m_system = nullptr;
    slEffectInstance* m_instance = nullptr;
    slEffectReference* m_reference = nullptr;
    uint32_t m_generation = 0;
};
