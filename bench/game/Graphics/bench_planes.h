/*
 * Builds what the plane benchmarks draw: a device with one installed actor, then a set of
 * instances placed for that actor. The device's constructor works through control, stream types,
 * chunks, models and viewport, and stops at the first failure with ready still false. A set reads
 * the actor's first level, so it is made only after ready has been checked. The camera matrix is
 * the identity, which lets the set write view positions straight into its world matrices.
 */
#pragma once
// The plane benchmarks' fixture: the demo Spitfire (its chunks built by twswarm's writer from
// TW_BENCH_PLANE_DIR, its shaders from TW_BENCH_SHADER_DIR) on a 320 x 180 headless drawing
// control with a viewport, and a set of its instances spread ahead of the camera, culled once.

#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Swarms/GFX_SwarmPlaneCull.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "PM_Model.h"
#include "PM_Viewport.h"
#include "SW_Plane.h"
#include "bench_headless.h"

// Radians, about 51.6 degrees; the viewport's projection and the set's cull both use it, so change
// it only here.
inline constexpr float benchPlaneFieldOfView = 0.9f;

inline char* benchPlaneShaderHook(const char* name, const char* extension, size_t* size)
{
    return benchShaderFileFromFolder(TW_BENCH_SHADER_DIR, name, extension, size);
}

struct benchPlaneDevice
{
    benchPlaneDevice()
    {
        control = benchDrawingControl(320, 180, benchPlaneShaderHook);
        if (control == nullptr)
            return;
        pmModelStream_RegisterTypes();
        std::ifstream in(std::string(TW_BENCH_PLANE_DIR) + "/spitfire.plane.txt");
        std::stringstream text;
        text << in.rdbuf();
        swPlane plane;
        std::string error;
        std::vector<uint8_t> low, high;
        // The || chain stops at the first step that fails. The message stays in the local error,
        // so callers see only ready == false.
        if (!swPlane_Parse(text.str(), &plane, &error) || !swPlane_BuildLow(plane, {}, &low, &error) ||
            !swPlane_BuildHigh(plane, &high, &error))
            return;
        actor = std::make_unique<gfxSwarmActorPlane>("spitfire");
        if (!actor->InstallLowChunk(low.data(), low.size()) || !actor->InstallHighChunk(high.data(), high.size()))
            return;
        actor->ResolveModels();
        viewport = pmViewport_Create();
        maProjection projection{};
        maProjection_FromFieldOfView(&projection,
                                     maFieldOfView{benchPlaneFieldOfView, 320.0f / 180.0f, 1.0f, 5000.0f});
        pmViewport_SetProjection(viewport, projection);
        pmViewport_SetCameraMatrix(viewport, maMatrix4x4_Identity);
        ready = true;
    }
    pmRenderControl* control = nullptr;
    std::unique_ptr<gfxSwarmActorPlane> actor;
    pmViewport* viewport = nullptr;
    bool ready = false;
};

// count planes of the actor 15 to 900 ahead, turned at random (seeded by the count), culled once.
struct benchPlaneSet
{
    benchPlaneSet(const gfxSwarmActorPlane& actor, uint32_t count) : culler(count)
    {
        // Seeding with the count gives the same layout for the same count, so runs can be
        // compared.
        std::mt19937 random(count);
        std::uniform_real_distribution<float> across(-0.35f, 0.35f);
        std::uniform_real_distribution<float> ahead(15.0f, 900.0f);
        std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
        instances = std::make_unique<gfxSwarmPlaneInstance[]>(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            instances[i].InitRenderState(actor.GetLODs(), actor.GetNodeStride());
            const float z = ahead(random);
            const float a = angle(random);
            maMatrix4x4 m = maMatrix4x4_Identity;
            m.m[0][0] = std::cos(a), m.m[0][2] = -std::sin(a), m.m[2][0] = std::sin(a), m.m[2][2] = std::cos(a);
            // The sideways offsets grow with z to keep the spread even in angle: at z = 100, x
            // lies within 35 and y within 17.5 of the axis.
            m.m[3][0] = across(random) * z, m.m[3][1] = 0.5f * across(random) * z, m.m[3][2] = z;
            instances[i].State().matrix = m;
            culler.SetInput(i, true, m, 1.0f);
            // Slot i and culler input i are the same plane. The array is never resized, so these
            // pointers last as long as instances.
            slots.push_back(&instances[i]);
        }
        gfxSwarmPlaneCullView view;
        maMatrix4x4 projection;
        // The projection alone gives the frustum, as the camera matrix is the identity.
        maMatrix4x4_MakePerspectiveFov(&projection, benchPlaneFieldOfView, 1.0f, 5000.0f);
        maFrustum_FromMatrix(&view.frustum, projection);
        view.fieldOfViewDegrees = benchPlaneFieldOfView * 180.0f / 3.14159265f;
        for (int32_t k = 0; k < 4; ++k)
            view.sphere[k] = actor.GetLODs()[0].boundingSphere[k];
        // Wait makes the cull's results complete before the constructor returns; frames then reuse
        // them without culling again.
        culler.Start(view);
        culler.Wait();
    }
    std::unique_ptr<gfxSwarmPlaneInstance[]> instances;
    std::vector<gfxSwarmPlaneInstance*> slots;
    gfxSwarmPlaneCuller culler;
};
