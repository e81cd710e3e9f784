#pragma once
// Proportional-integral-derivative controller for steering: a plain record the owner embeds and
// clamps the output of. The integral is a sliding window over the last ten (error, time step)
// samples; the derivative is the difference of the last two errors over the last time step.

#include <cstdint>

constexpr int32_t aiPIDController_RingLength = 10;

struct aiPIDController
{
    float Kp;
    float Ki;
    float Kd;
    float m_errors[aiPIDController_RingLength];
    float m_timeSteps[aiPIDController_RingLength];
    int32_t m_currentIndex;   // slot of the latest sample, -1 before the first
    int32_t m_previousIndex;  // slot of the one before it
    int32_t m_sampleCount;    // 0..10
    float m_integral;         // sum of error x time step over the valid samples
};
static_assert(sizeof(aiPIDController) == 108);

// The empty state with the given gains: rings 0, indices -1, no samples, integral 0.
void aiPIDController_Init(aiPIDController& pid, float kp, float ki, float kd);
// The integral summed again from the ring (a check on the running sum).
float aiPIDController_ComputeIntegral(const aiPIDController& pid);
// Writes the controller's state to the log (INFO).
void aiPIDController_DebugPrint(const aiPIDController& pid);
// Gains and all twenty ring values exactly equal.
bool aiPIDController_IsEqual(const aiPIDController& a, const aiPIDController& b);

inline void aiPIDController_AddSample(aiPIDController& pid, float error, float timeStep)
{
    pid.m_previousIndex = pid.m_currentIndex;
    // The ring wraps after its last slot; a record that was never set up (or was corrupted)
    // restarts it rather than indexing outside it.
    const int32_t current = pid.m_currentIndex < 0 || pid.m_currentIndex >= aiPIDController_RingLength - 1
                                ? 0
                                : pid.m_currentIndex + 1;
    pid.m_currentIndex = current;
    if (pid.m_sampleCount >= aiPIDController_RingLength)
        pid.m_integral -= pid.m_errors[current] * pid.m_timeSteps[current];
    pid.m_errors[current] = error;
    pid.m_timeSteps[current] = timeStep;
    pid.m_integral += error * timeStep;
    if (pid.m_sampleCount < aiPIDController_RingLength)
        ++pid.m_sampleCount;
}

// The latest error; 0 before the first sample.
inline float aiPIDController_GetError(const aiPIDController& pid)
{
    if (pid.m_sampleCount < 1 || pid.m_currentIndex < 0 || pid.m_currentIndex >= aiPIDController_RingLength)
        return 0.0f;
    return pid.m_errors[pid.m_currentIndex];
}

inline float aiPIDController_GetIntegral(const aiPIDController& pid)
{
    return pid.m_integral;
}

// 0 with fewer than two samples; (latest - previous error) / latest time step when that step is
// above 0.001, else 999999.0.
inline float aiPIDController_GetDerivative(const aiPIDController& pid)
{
    if (pid.m_sampleCount < 2 || pid.m_currentIndex < 0 || pid.m_currentIndex >= aiPIDController_RingLength ||
        pid.m_previousIndex < 0 || pid.m_previousIndex >= aiPIDController_RingLength)
        return 0.0f;
    const float dt = pid.m_timeSteps[pid.m_currentIndex];
    if (dt > 0.001f)
        return (pid.m_errors[pid.m_currentIndex] - pid.m_errors[pid.m_previousIndex]) / dt;
    return 999999.0f;
}

// Ki x integral + Kp x latest error + Kd x derivative; not clamped.
inline float aiPIDController_GetOutput(const aiPIDController& pid)
{
    return pid.Ki * pid.m_integral + pid.Kp * aiPIDController_GetError(pid) + pid.Kd * aiPIDController_GetDerivative(pid);
}
