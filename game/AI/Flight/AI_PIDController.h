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
void aiPIDController_AddSample(aiPIDController& pid, float error, float timeStep);
// Ki x integral + Kp x latest error + Kd x derivative; not clamped.
float aiPIDController_GetOutput(const aiPIDController& pid);
// The latest error; 0 before the first sample.
float aiPIDController_GetError(const aiPIDController& pid);
float aiPIDController_GetIntegral(const aiPIDController& pid);
// 0 with fewer than two samples; (latest - previous error) / latest time step when that step is
// above 0.001, else 999999.0.
float aiPIDController_GetDerivative(const aiPIDController& pid);
// The integral summed again from the ring (a check on the running sum).
float aiPIDController_ComputeIntegral(const aiPIDController& pid);
// Writes the controller's state to the log (INFO).
void aiPIDController_DebugPrint(const aiPIDController& pid);
// Gains and all twenty ring values exactly equal.
bool aiPIDController_IsEqual(const aiPIDController& a, const aiPIDController& b);
