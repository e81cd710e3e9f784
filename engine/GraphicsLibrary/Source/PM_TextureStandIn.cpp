// Stand-in for the few texture functions the shader layer calls until the texture
// records exist: the default textures are distinct placeholders without device textures,
// binding does nothing. Remove this file when PM_Texture.cpp lands.
#include "PM_Texture.h"

namespace
{
unsigned char s_standInDefaults[4];
void (*s_standInDestroyHook)(pmTexture*) = nullptr;

pmTexture* StandInDefault(int32_t which)
{
    return reinterpret_cast<pmTexture*>(&s_standInDefaults[which]);
}
}  // namespace

__attribute__((weak)) pmTexture* pmTextureDefaults_GetWhite()
{
    return StandInDefault(0);
}

__attribute__((weak)) pmTexture* pmTextureDefaults_GetBlack()
{
    return StandInDefault(1);
}

__attribute__((weak)) pmTexture* pmTextureDefaults_GetMissing()
{
    return StandInDefault(2);
}

__attribute__((weak)) pmTexture* pmTextureDefaults_GetUnitNormalZ()
{
    return StandInDefault(3);
}

__attribute__((weak)) int32_t pmTexture_IsGood(const pmTexture* texture)
{
    return texture != nullptr ? 1 : 0;
}

__attribute__((weak)) void pmTexture_BindToUnit(const pmTexture*, uint32_t)
{
}

__attribute__((weak)) int32_t pmTexture_SamplerToUnit(int32_t sampler)
{
    if (sampler >= 0 && sampler < 16)
        return sampler;
    if (sampler >= 256 && sampler < 260)
        return 16 + (sampler - 256);
    return -1;
}

__attribute__((weak)) void pmTexture_SetDestroyHook(void (*hook)(pmTexture* texture))
{
    s_standInDestroyHook = hook;
}

// No texture records yet: creation gives none.
__attribute__((weak)) pmTexture* pmTexture_Create2D(const char*, uint32_t, uint32_t, pmTextureFormat, uint32_t)
{
    return nullptr;
}

__attribute__((weak)) void pmTexture_Destroy(pmTexture* texture)
{
    if (texture != nullptr && s_standInDestroyHook != nullptr)
        s_standInDestroyHook(texture);
}
