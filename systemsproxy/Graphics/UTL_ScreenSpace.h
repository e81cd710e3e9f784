#pragma once
// Relating world positions to the main view's screen: projection to normalised screen
// coordinates (x 0 left to 1 right, y 0 top to 1 bottom) or pixels, rays through a
// pixel, and conversions between size, distance, field of view and pixels.

#include "Maths/MA_Matrix.h"

// True when the point is in front of the main camera and projects inside the screen
// (bounds included); the screen position is written whatever the outcome.
bool utlScreenSpace_Project(const maMatrix4x4& worldToProjection, const maVector3D& point, maVector2D* screen);
bool utlScreenSpace_WorldToScreen(const maVector3D& point, maVector2D* screen);
bool utlScreenSpace_WorldToScreenFromCamera(const maMatrix4x4& cameraMatrix, const maVector3D& point,
                                            maVector2D* screen);
bool utlScreenSpace_WorldToPixels(const maVector3D& point, maVector2D* pixels);
// The world-space ray through a pixel of the device's viewport, from the near plane.
void utlScreenSpace_ScreenToWorldRay(const maVector2D& pixel, maVector3D* origin, maVector3D* direction);

float utlScreenSpace_DistanceForAngle(float size, float angle, float scale);
float utlScreenSpace_DistanceForViewFraction(float size, float fraction);
float utlScreenSpace_DistanceForPixels(float size, float pixels);
float utlScreenSpace_AngleFraction(float ratio, float angle, float scale);
float utlScreenSpace_ViewFractionAtDistance(float size, float distance, float angle);
float utlScreenSpace_FractionOfView(float size, float distance);
float utlScreenSpace_PixelsAtDistance(float size, float distance);
