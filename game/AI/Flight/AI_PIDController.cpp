/*
 * Sets up, checks, logs and compares the controller record whose sampling and output code is
 * inline in the header. Init must come before the first sample, since the record has no defaults.
 * From then on each sample updates the ring and the running integral together, and the functions
 * here only read them.
 */
#include "AI/Flight/AI_PIDController.h"

#include "Tracing/CR_Log.h"

void aiPIDController_Init(aiPIDController& pid, float kp, float ki, float kd)
{
    pid.Kp = kp;
    pid.Ki = ki;
    pid.Kd = kd;
    for (int32_t i = 0; i < aiPIDController_RingLength; ++i)
    {
        pid.m_errors[i] = 0.0f;
        pid.m_timeSteps[i] = 0.0f;
    }
    // With -1 the first sample lands in slot 0, and a zero count keeps it from subtracting a slot
    // that was never filled.
    pid.m_currentIndex = -1;
    pid.m_previousIndex = -1;
    pid.m_sampleCount = 0;
    pid.m_integral = 0.0f;
}

// Samples fill the ring from slot 0, so the first count slots are the valid ones, in whatever
// order they are added up. Errors 2 and 3 with steps of 0.1 give 0.5.
float aiPIDController_ComputeIntegral(const aiPIDController& pid)
{
    float sum = 0.0f;
    const int32_t count = pid.m_sampleCount < aiPIDController_RingLength ? pid.m_sampleCount : aiPIDController_RingLength;
    for (int32_t i = 0; i < count; ++i)
        sum += pid.m_errors[i] * pid.m_timeSteps[i];
    return sum;
}

// The source location is set before each message, and do/while makes the pair one statement, so it
// can be the body of a loop without braces.
#define AI_PID_INFO(...)                                                                                              \
    do                                                                                                                 \
    {                                                                                                                  \
        crLog_SetSourceLocation(__FILE__, __LINE__, false);                                                                 \
        crLog_Info(__VA_ARGS__);                                                                                       \
    } while (false)

void aiPIDController_DebugPrint(const aiPIDController& pid)
{
    const float error = aiPIDController_GetError(pid);
    const float derivative = aiPIDController_GetDerivative(pid);
    AI_PID_INFO(">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n");
    AI_PID_INFO(">>> Num errors recorded: %d. Current index: %d. Previous index: %d.\n", pid.m_sampleCount,
                pid.m_currentIndex, pid.m_previousIndex);
    // Lists all ten slots, including those not yet filled, which hold the zeros from Init.
    for (int32_t i = 0; i < aiPIDController_RingLength; ++i)
        AI_PID_INFO(">>> Slot %d: Error: %f Timestep: %f\n", i, double(pid.m_errors[i]), double(pid.m_timeSteps[i]));
    AI_PID_INFO(">>>\n");
    AI_PID_INFO(">>> Current P term: Coefficient %f * Error      %f = %f\n", double(pid.Kp), double(error), double(error));
    AI_PID_INFO(">>> Current I term: Coefficient %f * Integral   %f = %f\n", double(pid.Ki), double(pid.m_integral),
                double(pid.m_integral));
    AI_PID_INFO(">>> Current D term: Coefficient %f * Derivative %f = %f\n", double(pid.Kd), double(derivative),
                double(derivative));
    AI_PID_INFO(">>>\n");
    AI_PID_INFO(">>> Final output: %f\n", double(aiPIDController_GetOutput(pid)));
    // The running sum adds and subtracts samples over time, so rounding can part it slightly from
    // the fresh sum.
    AI_PID_INFO(">>> Integral: %f. Calculated directly: %f\n", double(pid.m_integral),
                double(aiPIDController_ComputeIntegral(pid)));
    AI_PID_INFO(">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n");
}

// Indices, sample count and integral are not compared. The float tests are exact, so a NaN in
// either record makes them unequal.
bool aiPIDController_IsEqual(const aiPIDController& a, const aiPIDController& b)
{
    if (a.Kp != b.Kp || a.Ki != b.Ki || a.Kd != b.Kd)
        return false;
    for (int32_t i = 0; i < aiPIDController_RingLength; ++i)
        if (a.m_errors[i] != b.m_errors[i] || a.m_timeSteps[i] != b.m_timeSteps[i])
            return false;
    return true;
}
