// The texture frame modules (classes 24 and 25) and the update kernel of class 25.
#include "Particles/Modules/Look/SL_ParticleModuleTextureFrameOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleTextureFrameRandom.h"

#include <climits>

#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ParticleModuleKernels.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "Particles/System/SL_ParticleRandom.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr int32_t kslTextureFrame_AgeChannel = 6;     // 0x40
constexpr int32_t kslTextureFrame_FrameChannel = 12;  // 0x1000

// A count of 0 would divide by zero: it is drawn as 1 (the stored value stays 0).
int32_t slTextureFrame_Count(uint8_t count)
{
    return count != 0 ? int32_t(count) : 1;
}

// Truncation toward zero as cvttsd2si/cvttss2si do it: out of range or not a number gives INT32_MIN.
int32_t slTextureFrame_Truncate(double value)
{
    // The lower bound is one below INT32_MIN because a value such as -2147483648.5 still truncates
    // into range. The test is negated so that a value that is not a number, for which each
    // comparison is false, also takes this return; converting it would be undefined.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return int32_t(value);
}

// The edges of one cell in units of su by sv, each kept to its low 8 bits.
slParticleTextureFrame slTextureFrame_Edges(int32_t row, int32_t column, int32_t su, int32_t sv)
{
    // Unsigned products wrap where signed ones would overflow; only the low 8 bits are kept.
    const uint32_t c = uint32_t(column), r = uint32_t(row);
    // The order is column edge, row edge, next column edge, next row edge. With 4 columns su is
    // 63, so column 3 runs from 189 to 252.
    return {uint8_t(c * uint32_t(su)), uint8_t(r * uint32_t(sv)), uint8_t((c + 1u) * uint32_t(su)),
            uint8_t((r + 1u) * uint32_t(sv))};
}

uint8_t slTextureFrame_RoundedEdge(int32_t index, float fraction)
{
    const float edge = float(index) * fraction;
    // Adding 0.5 before truncation rounds to the nearest step. Going through uint32_t keeps the
    // low 8 bits of a negative result as well: index -1 with fraction 0.25 gives -63, stored as
    // 193.
    return uint8_t(uint32_t(slTextureFrame_Truncate(double(edge * 255.0f + 0.5f))));
}

slParticleTextureFrame* slTextureFrame_Channel(slParticleGroup* group, uint32_t first)
{
    return static_cast<slParticleTextureFrame*>(group->GetElement(kslTextureFrame_FrameChannel, first));
}
}  // namespace

slParticleTextureFrame slParticleTextureFrame_Cell(int32_t row, int32_t column, uint8_t rows, uint8_t columns)
{
    // The whole-number division drops the remainder, so cells are equally wide but the last edge
    // may fall short of 255, as with 4 columns, where it is 252.
    return slTextureFrame_Edges(row, column, 255 / slTextureFrame_Count(columns), 255 / slTextureFrame_Count(rows));
}

// Rounds each edge from its exact fraction, so the last edge reaches 255. With 4 columns, column 0
// ends at 64 and column 3 runs from 191 to 255, where slParticleTextureFrame_Cell gives 63, 189
// and 252.
slParticleTextureFrame slParticleTextureFrame_CellRounded(int32_t row, int32_t column, uint8_t rows, uint8_t columns)
{
    const float fu = 1.0f / float(slTextureFrame_Count(columns));
    const float fv = 1.0f / float(slTextureFrame_Count(rows));
    return {slTextureFrame_RoundedEdge(column, fu), slTextureFrame_RoundedEdge(row, fv),
            slTextureFrame_RoundedEdge(column + 1, fu), slTextureFrame_RoundedEdge(row + 1, fv)};
}

void slParticleTextureFrame_PickCell(float value, uint8_t rows, uint8_t columns, int32_t* row, int32_t* column)
{
    const int32_t across = slTextureFrame_Count(columns);
    // The cell count is a signed 16-bit number; a 255 x 255 grid turns negative, never 0 or -1.
    const int16_t cells = int16_t(slTextureFrame_Count(rows) * across);
    // On a 4 x 4 grid a value of 0.5 gives 8.5, so cell 8: row 2, column 0. A value of 1 gives 16,
    // which the remainder below wraps to cell 0.
    const int32_t n = slTextureFrame_Truncate(double(value) * double(cells) + 0.5);
    // The remainder keeps the sign of n, so a negative value can give a negative row or column: -3
    // on a 4 x 4 grid is row 0, column -3. The edge functions accept that. A divisor of -1 would
    // overflow with INT32_MIN.
    const int32_t cell = n % int32_t(cells);
    *row = cell / across;
    *column = cell % across;
}

slParticleTextureFrame* slParticleModuleTextureFrameRandom::GetSpawnChannel(slParticleGroup* group, uint32_t first)
{
    return slTextureFrame_Channel(group, first);
}

void slParticleModuleTextureFrameRandom::SpawnParticles(slParticleModule* base, slParticleEmitterInstance*,
                                                        slParticleGroup* group, float, uint32_t first, uint32_t count,
                                                        const maMatrix4x4&, const float*)
{
    slParticleTextureFrame* frames = GetSpawnChannel(group, first);
    if (count == 0 || frames == nullptr)
        return;
    const auto& props = static_cast<const slParticleModuleTextureFrameRandom*>(base)->m_properties;
    const uint32_t columns = uint32_t(slTextureFrame_Count(props.TextureColumns));
    const uint32_t rows = uint32_t(slTextureFrame_Count(props.TextureRows));
    utlRandom* g = slParticleRandom_GetCurrent();
    for (uint32_t i = 0; i < count; ++i)
    {
        // Column first, then row, in separate statements so that the order of the draws is fixed.
        // Both are drawn even on a grid with one column or row, so each particle takes two numbers
        // from the generator.
        const uint32_t c = utlRandom_UInt32(g) % columns;
        const uint32_t r = utlRandom_UInt32(g) % rows;
        frames[i] = slParticleTextureFrame_Cell(int32_t(r), int32_t(c), props.TextureRows, props.TextureColumns);
    }
}

// The keys run from 0 at birth to 1 at the end of life, so the default plays the cells in index
// order, row after row.
slEvaluator<float> slParticleModuleTextureFrameOverTime_DefaultCurve()
{
    slEvaluator<float> curve = slEvaluator<float>::Unset();
    curve.SetMethod(slEvaluatorMethod_Keys);
    curve.AddPoint(0.0f, 0.0f);
    curve.AddPoint(1.0f, 1.0f);
    return curve;
}

void slParticleModuleTextureFrameOverTime::SpawnParticles(slParticleModule* base, slParticleEmitterInstance*,
                                                          slParticleGroup* group, float, uint32_t first,
                                                          uint32_t count, const maMatrix4x4&, const float*)
{
    slParticleTextureFrame* frames = slTextureFrame_Channel(group, first);
    if (count == 0 || frames == nullptr)
        return;
    const auto& props = static_cast<const slParticleModuleTextureFrameOverTime*>(base)->m_properties;
    int32_t row = 0, column = 0;
    // All new particles have age 0, so one evaluation serves the whole batch. With the default
    // curve this is cell 0.
    slParticleTextureFrame_PickCell(props.CellIndexOverTime.Evaluate(0.0f),
                                    props.TextureRows, props.TextureColumns, &row, &column);
    const slParticleTextureFrame frame = slParticleTextureFrame_Cell(row, column, props.TextureRows, props.TextureColumns);
    for (uint32_t i = 0; i < count; ++i)
        frames[i] = frame;
}

void slParticleModuleTextureFrameOverTime::UpdateRange(const slParticleModuleTextureFrameOverTimeProperties& props,
                                                       const float* ages, slParticleTextureFrame* frames,
                                                       uint32_t count, bool rounded)
{
    // The curve is read for each particle at its own age, so particles of different ages in one
    // range show different cells. Each frame depends on the age alone and not on the frame before
    // it.
    const slEvaluator<float> curve = props.CellIndexOverTime;
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t row = 0, column = 0;
        slParticleTextureFrame_PickCell(curve.Evaluate(ages[i]), props.TextureRows,
                                        props.TextureColumns, &row, &column);
        // The two forms pick the same cell and differ only in its edges, by a few steps of 255 at
        // most.
        frames[i] = rounded ? slParticleTextureFrame_CellRounded(row, column, props.TextureRows, props.TextureColumns)
                            : slParticleTextureFrame_Cell(row, column, props.TextureRows, props.TextureColumns);
    }
}

void slParticleModuleTextureFrameOverTime::Update(slParticleEmitterInstance*, slParticleGroup* group, float,
                                                  int32_t first, uint32_t count, const float*, const maMatrix4x4&)
{
    const auto* ages = static_cast<const float*>(group->GetElement(kslTextureFrame_AgeChannel, uint32_t(first)));
    slParticleTextureFrame* frames = slTextureFrame_Channel(group, uint32_t(first));
    // The direct update passes false and so gets the same edges as SpawnParticles, which also uses
    // slParticleTextureFrame_Cell.
    if (count > 0 && ages != nullptr && frames != nullptr)
        UpdateRange(m_properties, ages, frames, count, false);
}

// Channels in mask order: age, texture frame.
void ParticleTextureFrameOverTimeUpdate(const JobKernelArgs* args)
{
    slParticleJobData_ForEachHalf(args->parameterArea, [](const slParticleJobHalf& half) {
        // The kernel asks for the rounded edges, so its frames can differ slightly from those set
        // at birth or by Update.
        slParticleModuleTextureFrameOverTime::UpdateRange(
            *static_cast<const slParticleModuleTextureFrameOverTimeProperties*>(half.properties),
            reinterpret_cast<const float*>(half.channels[0]), reinterpret_cast<slParticleTextureFrame*>(half.channels[1]),
            half.count, true);
    });
}
