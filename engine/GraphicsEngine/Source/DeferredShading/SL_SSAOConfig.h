#pragma once
// Screen-space ambient occlusion settings as the mission installs them: an enabled flag and two
// parameter vectors.

#include <cstdint>

class slSSAOConfig
{
public:
    slSSAOConfig(bool enabled, const float params0[4], const float params1[4]);
    bool IsEnabled() const { return m_Enabled; }
    // Index 1 gives the second vector, any other index the first.
    void GetParams(float out[4], int32_t index) const;

    // The configuration the lighting constants read (not owned; null: none).
    static void Install(const slSSAOConfig* config);
    static const slSSAOConfig* GetInstalled();

private:
    bool m_Enabled;
    float m_Params[2][4];
};
