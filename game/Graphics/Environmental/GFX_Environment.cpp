#include "Graphics/Environmental/GFX_Environment.h"

void gfxEnvironment::SetCurrentStage(const gfxStageSettings* stage)
{
    m_hasStage = stage != nullptr;
    m_stage = stage != nullptr ? *stage : gfxStageSettings();
}
