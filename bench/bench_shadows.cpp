// The four-split cascade computation (split boundaries, slice corners, light camera fit, texel
// snap, UV and cull matrices) against a glm fit of the same corners (look-at, corners into light
// space, bounds, orthographic projection): one frame of four splits per iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "SL_SceneShadows.h"

namespace
{
struct ShadowBenchScene
{
    slShadowFrustumData data;
    ShadowBenchScene()
    {
        slShadowFrustum_SetDefaults(&data, slSceneShadowSettings());
        maMatrix4x4 camera;
        maMatrix4x4_MakeOrientation(&camera, maVector3D(100.0f, 50.0f, -200.0f), maVector3D(0.0f, -0.2f, 1.0f),
                                    maVector3D(0.0f, 1.0f, 0.0f));
        maMatrix4x4_Orthonormalise(&camera);
        maMatrix4x4 view;
        maMatrix4x4_InvertOrthonormal(&view, camera);
        maProjection projection{};
        maProjection_FromFieldOfView(&projection, maFieldOfView{1.0471976f, 16.0f / 9.0f, 1.0f, 5000.0f});
        maMatrix4x4 proj, inverse;
        maProjection_ToMatrix(&proj, projection);
        maMatrix4x4_InverseOf(&inverse, proj);
        slShadowFrustum_SetViewMatrices(&data, camera, view, inverse);
        slShadowFrustum_SetLightDirection(&data, maVector3D(0.3f, -1.0f, 0.2f));
        const float bounds[6] = {-1000.0f, -10.0f, 1.0f, 1000.0f, 300.0f, 5000.0f};
        slShadowFrustum_SetCasterBounds(&data, bounds);
        data.updateMode = 0;
        data.flags &= ~uint32_t(slSceneShadowFlag_RefitOnChange);
        slShadowFrustum_RunFrame(&data);
    }
};

void BM_ShadowSplits_Tarnwing(benchmark::State& state)
{
    ShadowBenchScene scene;
    for (auto _ : state)
    {
        slShadowFrustum_ComputeSplits(&scene.data);
        for (int32_t i = 0; i < 4; ++i)
            slShadowFrustum_UpdateSplit(&scene.data, i, false, false);
        benchmark::DoNotOptimize(scene.data.splits[3].m_WtoVP);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}
BENCHMARK(BM_ShadowSplits_Tarnwing);

// The same slice corners fitted with glm: look-at from the light, bounds of the corners in light
// space, an orthographic projection and its product with the view.
void BM_ShadowSplits_Glm(benchmark::State& state)
{
    ShadowBenchScene scene;
    glm::vec3 corners[4][8];
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < 8; ++k)
        {
            const maVector3D& c = scene.data.splits[s].corners[k];
            corners[s][k] = glm::vec3(c.x, c.y, c.z);
        }
    const maVector3D& l = scene.data.lightDirection;
    const glm::vec3 direction(l.x, l.y, l.z);
    const glm::vec3 eye = direction * -100000.0f;
    glm::mat4 result(1.0f);
    for (auto _ : state)
    {
        const glm::mat4 view = glm::lookAtLH(eye, eye + direction, glm::vec3(0.0f, 1.0f, 0.0f));
        for (int s = 0; s < 4; ++s)
        {
            glm::vec3 lo(FLT_MAX), hi(-FLT_MAX);
            for (const glm::vec3& c : corners[s])
            {
                const glm::vec3 p = glm::vec3(view * glm::vec4(c, 1.0f));
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            const glm::mat4 proj = glm::orthoLH_ZO(lo.x, hi.x, lo.y, hi.y, lo.z - 100.0f, hi.z);
            result = proj * view;
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}
BENCHMARK(BM_ShadowSplits_Glm);
} // namespace

BENCHMARK_MAIN();
