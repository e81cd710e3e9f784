#pragma once
// The update kernels of the built module classes, as the module job controller runs them: each
// does its module's Update over the particle range of each used half of its job.

struct JobKernelArgs;

void ParticleLifetimeUpdate(const JobKernelArgs* args);
void ParticleVelocityUpdate(const JobKernelArgs* args);
void ParticleVelocityOverTimeUpdate(const JobKernelArgs* args);
void ParticleAccelerationUpdate(const JobKernelArgs* args);
void ParticleAccelerationOverTimeUpdate(const JobKernelArgs* args);
void ParticleSizeOverTimeUpdate(const JobKernelArgs* args);
void ParticleSizeOverVelocityUpdate(const JobKernelArgs* args);
void ParticleColorOverTimeUpdate(const JobKernelArgs* args);
void ParticlePointAttractionUpdate(const JobKernelArgs* args);
void ParticlePointAttractionOverTimeUpdate(const JobKernelArgs* args);
void ParticleLineAttractionUpdate(const JobKernelArgs* args);
void ParticleGravityUpdate(const JobKernelArgs* args);
void ParticleDriftUpdate(const JobKernelArgs* args);
void ParticleCollisionPlaneUpdate(const JobKernelArgs* args);
void ParticleTileableVolumeUpdate(const JobKernelArgs* args);
void ParticleRotationRateUpdate(const JobKernelArgs* args);
void ParticleRotationOverTimeUpdate(const JobKernelArgs* args);
void ParticleRotationRateOverTimeUpdate(const JobKernelArgs* args);
void ParticleRotationRate3DUpdate(const JobKernelArgs* args);
void ParticleAlphaOverTimeUpdate(const JobKernelArgs* args);
void ParticleTextureFrameOverTimeUpdate(const JobKernelArgs* args);
void ParticleNormalsGenUpdate(const JobKernelArgs* args);
