#pragma once
// The timing of dead reckoning a remote aircraft: how far ahead a prediction runs from the newest
// state, how many flight-model steps that is, when a correction snaps instead of blending, and
// where the shown state's blend time goes each frame. Single precision, no clock of its own: the
// caller hands in the step and the network time.

#include <cstdint>

constexpr uint32_t aiNetworkPhysics_LatencySampleCount = 5;
constexpr float aiNetworkPhysics_MinimumLead = 0.333f;
constexpr float aiNetworkPhysics_MaximumLead = 5.0f;
constexpr float aiNetworkPhysics_MaximumPrediction = 10.0f;
// 250 units squared: a larger jump may snap.
constexpr float aiNetworkPhysics_SnapDistanceSquared = 62500.0f;

// step x trunc(t / step), whole steps counted whole despite the step's rounding.
float aiNetworkPhysics_Snap(float t, float step);
// The mean of the receive intervals above 0.001 s; 0 when none is.
float aiNetworkPhysics_GetMeanLatency(const float samples[aiNetworkPhysics_LatencySampleCount]);
// Twice the mean interval, within 0.333 .. 5 s.
float aiNetworkPhysics_Lead(float meanLatency);
// The steps to replay: every received sample, plus enough with the newest to reach
// Snap(stepNow + lead) past the chunk time; at least 1, at most trunc(10 / step).
uint32_t aiNetworkPhysics_PredictionSteps(uint32_t lastSampleIndex, float step, float stepNow, float chunkTime,
                                          float meanLatency);
// A jump of more than 250 units (or not a number) snaps, but only when the state is as new as its
// chunk (base and chunk time within 0.01 s).
bool aiNetworkPhysics_ShouldSnap(float distanceSquared, float baseTime, float chunkTime);
// The next blend time: one step on, with a slack of step squared either way to catch up with now.
float aiNetworkPhysics_BlendTime(float currentTime, float step, float now);
// The receipt time a first chunk is taken to have followed: half a round trip per hop before now.
float aiNetworkPhysics_FirstReceiptTime(float now, uint32_t hops, float roundTripMilliseconds);

struct aiFlightPhysics;
// True when positions and speeds agree within 1.0 and orientations within 0.1 a component;
// otherwise logs the differing values (info) and is false.
bool aiNetworkPhysics_SanityCompare(const aiFlightPhysics& a, const aiFlightPhysics& b);
