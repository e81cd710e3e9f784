#include "SL_SSAOConfig.h"

#include <cstring>

namespace
{
const slSSAOConfig* s_installedSSAOConfig = nullptr;
}

slSSAOConfig::slSSAOConfig(bool enabled, const float params0[4], const float params1[4]) : m_Enabled(enabled)
{
    std::memcpy(m_Params[0], params0, sizeof(m_Params[0]));
    std::memcpy(m_Params[1], params1, sizeof(m_Params[1]));
}

void slSSAOConfig::GetParams(float out[4], int32_t index) const
{
    std::memcpy(out, m_Params[index == 1 ? 1 : 0], sizeof(m_Params[0]));
}

void slSSAOConfig::Install(const slSSAOConfig* config) { s_installedSSAOConfig = config; }
const slSSAOConfig* slSSAOConfig::GetInstalled() { return s_installedSSAOConfig; }
