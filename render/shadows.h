#pragma once
#include "render/frame.h"

// Darkens what lies in the shadow of the frame's pieces as seen from a point light.
void shadowVolumes(const FrameView& frame, const Vec3<float>& light);
