#pragma once
// Our matrices as glm's, for the benchmarks that race glm: glm's column-major columns hold our
// rows, so products keep their meaning and cost the same.

#include <glm/glm.hpp>

#include "Maths/MA_Matrix.h"

inline glm::mat4 benchToGlm(const maMatrix4x4& m)
{
    glm::mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = m.m[i][j];
    return r;
}
