#pragma once
// The element-wise steps of the update batches, over flat float arrays, in three forms: a plain
// loop (portable), four floats a step with SSE2 and eight with AVX2. The form is chosen once, at
// first use, from what the CPU has; each gives the plain loop's bits (no contraction, no
// reordering of an element's operations).

#include <cstddef>
#include <cstdint>

enum slParticleBatchPath : int32_t
{
    slParticleBatchPath_Portable = 0,
    slParticleBatchPath_SSE2 = 1,
    slParticleBatchPath_AVX2 = 2,
};

slParticleBatchPath slParticleBatch_GetPath();
bool slParticleBatch_PathSupported(slParticleBatchPath path);
// For tests and benchmarks; false (nothing changes) when the CPU lacks the path.
bool slParticleBatch_SetPath(slParticleBatchPath path);
const char* slParticleBatch_PathName(slParticleBatchPath path);

// out[k] = out[k] + in[k] * s for k < n.
void slParticleBatch_AddScaled(float* out, const float* in, float s, size_t n);
// Three-float elements: out[3i + a] = out[3i + a] + step[a] for the axes a whose bit is set in
// axes (bit 0 x, 1 y, 2 z); the other axes keep their bits.
void slParticleBatch_AddEach3(float* out, const float step[3], uint32_t axes, size_t count);
// out[k] = out[k] * f for k < n.
void slParticleBatch_Scale(float* out, float f, size_t n);
// out[k] = value for k < n.
void slParticleBatch_Fill(float* out, float value, size_t n);
// Three-float positions wrapped into the box of the given size from origin, for the axes whose
// bit is set: p = origin + (d - floor(d / size) size) with d = p - origin (exact floor).
void slParticleBatch_Wrap3(float* positions, const float origin[3], const float size[3], uint32_t axes, size_t count);
// values[k stride] = v + (hi[k] - v) r[k] with v = values[k stride], for k < n.
void slParticleBatch_BlendTowards(float* values, uint32_t stride, const float* hi, const float* randoms, size_t n);
// Three-float positions and velocities: with d = point - p and s = d.d, a particle with
// s > l and s != 0 gets v = v + d (l / s); the others keep their bits.
void slParticleBatch_PointAttract(float* velocities, const float* positions, const float point[3], float l,
                                  size_t count);
// Three-float positions and velocities against a point and numerator of each particle (separate
// arrays): with d = (px, py, pz) - p and e = sqrt(d.d), a particle with e != 0 gets
// v = v + d (numerator / e).
void slParticleBatch_PullTowardsEach(float* velocities, const float* positions, const float* px, const float* py,
                                     const float* pz, const float* numerators, size_t count);
