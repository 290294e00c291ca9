#pragma once
#include "math/vec.h"

// Darkens what lies in the shadow of the pieces as seen from a point light.
void shadowVolumes(Vec3<float>& light);
