// Screen-space projection and pick rays against glm's project and unProject over the same
// camera, projection and points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "GFX_RenderDevice.h"
#include "PM_RenderControl.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "SL_CameraContext.h"
#include "Tracing/CR_Log.h"
#include "UTL_ScreenSpace.h"

namespace
{
// Compares two ways of projecting world points to the screen and of turning pixels into world
// rays. A single Scene, built on first use, sets up the engine's camera state and a matching pair
// of glm matrices, and holds the random points that the projection benchmarks share. The engine's
// projection reads a matrix stored in the scene, while its pick ray takes no matrix and depends on
// the state that building the scene leaves behind. The camera's position, yaw and projection
// values are written out separately for each side, so a change to one must be made to the others.
constexpr int kPoints = 1024;

// The null device with a 1280x720 main viewport and a turned camera.
struct Scene
{
    gfxRenderDeviceManager* manager = nullptr;
    gfxViewport* viewport = nullptr;
    maMatrix4x4 worldToProjection;
    std::vector<maVector3D> points;
    glm::mat4 glmView;
    glm::mat4 glmProjection;
    glm::vec4 glmViewport{0.0f, 0.0f, 1280.0f, 720.0f};

    Scene()
    {
        // Log output is dropped while the device and viewport are set up, and the earlier sink is
        // put back afterwards.
        crLogOutputSink previous = crLog_SetOutputSink([](const char*) {});
        pmRenderControl_SetBackEnd(pmBackEnd_Null);
        manager = gfxRenderDeviceManager::CreateInstance();
        gfxRenderDevice* device = manager->CreateDevice();
        device->Initialise(nullptr, 1280, 720, false, false);
        const float cameraSettings[4] = {1.0f, 16.0f / 9.0f, 0.5f, 1000.0f};
        slCamera_CreateAll(1, cameraSettings);
        viewport = new gfxViewport("Default");
        device->SetMainViewport(viewport);
        viewport->Create();
        crLog_SetOutputSink(previous);

        const float yaw = 0.4f;
        maMatrix4x4 camera = maMatrix4x4_Identity;
        // Rows 0 and 2 hold the turned side and forward axes, and row 3 the position. For a yaw of
        // 0.4 the forward row is about (0.389, 0, 0.921), the same direction that glm::lookAt gets
        // below through its target point.
        camera.m[0][0] = std::cos(yaw);
        camera.m[0][2] = -std::sin(yaw);
        camera.m[2][0] = std::sin(yaw);
        camera.m[2][2] = std::cos(yaw);
        maMatrix4x4_SetAxis(&camera, 3, maVector3D(5.0f, 2.0f, -3.0f), 1.0f);
        maProjection projection;
        projection.kind = maProjectionKind_Perspective;
        maProjection_FromFieldOfView(&projection, maFieldOfView{1.0f, 16.0f / 9.0f, 0.5f, 1000.0f});
        pmViewport_SetProjection(viewport->GetViewport(), projection);
        pmViewport_SetCameraMatrix(viewport->GetViewport(), camera);
        slCameraContext context(slCameraContextForm_Matrix);
        // The projection and camera matrix are set before the context is built, and the combined
        // matrix is copied into the scene after it, so the copy reflects this camera.
        slCamera_Get(0)->BuildContext(&context);
        pmTransform_GetWorldToProjection(&worldToProjection, 0);

        glmView = glm::lookAt(glm::vec3(5.0f, 2.0f, -3.0f),
                              glm::vec3(5.0f + std::sin(yaw), 2.0f, -3.0f + std::cos(yaw)), glm::vec3(0, 1, 0));
        glmProjection = glm::perspective(1.0f, 16.0f / 9.0f, 0.5f, 1000.0f);
        uint32_t seed = 12345;
        for (int i = 0; i < kPoints; ++i)
        {
            auto next = [&seed]() {
                // The fixed seed gives the same sequence in every run; the multiplication wraps
                // modulo 2^32.
                seed = seed * 1664525u + 1013904223u;
                // The upper 24 bits fit a float exactly and scale to the range from -50 up to but
                // not including 50; a shifted value of 8388608 gives 0.5 * 100 - 50 = 0.
                return float(seed >> 8) / float(1u << 24) * 100.0f - 50.0f;
            };
            // Heights are squeezed to -10..10 and depths moved to 10..110, so that points fall
            // inside and outside the view.
            points.emplace_back(next(), next() * 0.2f, next() + 60.0f);
        }
    }
};

Scene& GetScene()
{
    // Built once, by whichever benchmark asks first, and before that benchmark's timed loop
    // starts.
    static Scene scene;
    return scene;
}

void BM_Project_Tarnwing(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        int onScreen = 0;
        for (const maVector3D& p : scene.points)
        {
            maVector2D screen;
            onScreen += utlScreenSpace_Project(scene.worldToProjection, p, &screen) ? 1 : 0;
            benchmark::DoNotOptimize(screen);
        }
        benchmark::DoNotOptimize(onScreen);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Project_Tarnwing);

void BM_Project_Glm(benchmark::State& state)
{
    Scene& scene = GetScene();
    const glm::mat4 identity(1.0f);
    // Position and forward repeat the scene's camera and must stay equal to it.
    const glm::vec3 position(5.0f, 2.0f, -3.0f);
    const glm::vec3 forward(std::sin(0.4f), 0.0f, std::cos(0.4f));
    for (auto _ : state)
    {
        int onScreen = 0;
        for (const maVector3D& p : scene.points)
        {
            const glm::vec3 point(p.x, p.y, p.z);
            const glm::vec3 window = glm::project(point, scene.glmView, scene.glmProjection, scene.glmViewport);
            // glm::project divides by w without regard to its sign, so a point behind the camera
            // can still land inside the window. The point (-50, 0, 10) gives -55 * 0.389 + 13 *
            // 0.921, about -9.4, and is not counted.
            const bool inFront = glm::dot(point - position, forward) > 0.0f;
            onScreen += inFront && window.x >= 0.0f && window.x <= 1280.0f && window.y >= 0.0f &&
                                window.y <= 720.0f
                            ? 1
                            : 0;
            benchmark::DoNotOptimize(window);
        }
        benchmark::DoNotOptimize(onScreen);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Project_Glm);

void BM_PickRay_Tarnwing(benchmark::State& state)
{
    // Called for its side effects: the ray function below gets only a pixel, so the camera must
    // already be set up.
    GetScene();
    for (auto _ : state)
    {
        for (int i = 0; i < kPoints; ++i)
        {
            maVector3D origin;
            maVector3D direction;
            utlScreenSpace_ScreenToWorldRay(maVector2D(float(i % 1280), float(i % 720)), &origin, &direction);
            benchmark::DoNotOptimize(origin);
            benchmark::DoNotOptimize(direction);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PickRay_Tarnwing);

void BM_PickRay_Glm(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        for (int i = 0; i < kPoints; ++i)
        {
            // glm's usual ray: unproject the pixel at the near and far planes.
            const float x = float(i % 1280);
            // OpenGL window coordinates count upwards from the bottom, so the row is flipped. For
            // i = 1000 the pixel is (1000, 280) and y becomes 440.
            const float y = 720.0f - float(i % 720);
            const glm::vec3 nearPoint =
                glm::unProject(glm::vec3(x, y, 0.0f), scene.glmView, scene.glmProjection, scene.glmViewport);
            // Window depth 0 is the near plane and 1 the far plane. Each unProject call inverts
            // the combined matrix, so one ray costs two inversions.
            const glm::vec3 farPoint =
                glm::unProject(glm::vec3(x, y, 1.0f), scene.glmView, scene.glmProjection, scene.glmViewport);
            const glm::vec3 direction = glm::normalize(farPoint - nearPoint);
            benchmark::DoNotOptimize(nearPoint);
            benchmark::DoNotOptimize(direction);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PickRay_Glm);
}  // namespace

BENCHMARK_MAIN();
