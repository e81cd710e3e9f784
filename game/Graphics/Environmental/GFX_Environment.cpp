#include "Graphics/Environmental/GFX_Environment.h"

#include "Graphics/Cameras/GFX_FullScreenRecords.h"

void gfxEnvironment::SetCurrentStage(const gfxStageSettings* stage)
{
    m_hasStage = stage != nullptr;
    m_stage = stage != nullptr ? *stage : gfxStageSettings();
}

void gfxEnvironment::LoadStageSettings()
{
    const gfxStageSettingsRecord* record = gfxStageSettingsRecord_Find();
    if (record == nullptr)
    {
        SetCurrentStage(nullptr);
        return;
    }
    gfxStageSettings stage;
    gfxLightSettings& light = stage.LightSettings;
    light.Mood = record->Mood;
    light.ToneDiffuse = record->ToneDiffuse;
    light.ToneSpecular = record->ToneSpecular;
    light.BloomParam[0] = record->BloomAmount;
    light.BloomParam[1] = record->BloomScale;
    light.BrightPassParam[0] = record->BrightPassThreshold;
    light.BrightPassParam[1] = record->BrightPassScale;
    light.ShadowPerc = record->ShadowPerc;
    light.Contrast = record->Contrast;
    light.ContrastCenter = record->ContrastCenter;
    light.Brightness = record->Brightness;
    light.Desaturation = record->Desaturation;
    const float glare[4] = {record->SunGlareRed, record->SunGlareGreen, record->SunGlareBlue, record->SunGlareAlpha};
    for (int i = 0; i < 4; ++i)
        stage.SunSettings.SunGlareColor[i] = glare[i];
    SetCurrentStage(&stage);
    m_level.IsDayTime = record->IsDayTime;
    m_level.IsGlareEnabled = record->IsGlareEnabled;
}
