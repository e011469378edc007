/*
 * Scales decoded samples in place, adding triangular dither at the step the output stream keeps,
 * and converts dB gains to linear factors. integer_step finds that step from the packing rules,
 * scale_integers rounds and clips integer samples on that grid, and apply_gain dispatches on the
 * read type and handles floats itself.
 */
#include "audio/sample_gain.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellora {

namespace {

// The step, in units of the read type, that the stream keeps of an integer sample.
double integer_step(ReadType read_type, SampleType stream_type) noexcept
{
    if (read_type == ReadType::Int16)
        return 1.0;
    switch (stream_type) {
    case SampleType::Int16:
        // Packing keeps in >> 16 of a 32-bit read for a 16-bit stream and in >> 8 for a 24-bit
        // stream. Only multiples of 65536 or 256 survive, while 32-bit and float streams keep
        // every unit.
        return 65536.0;
    case SampleType::Int24:
        return 256.0;
    case SampleType::Int32:
    case SampleType::Float32:
        break;
    }
    return 1.0;
}

template <typename T>
void scale_integers(T *samples, std::size_t count, double gain, double step, DitherNoise &noise) noexcept
{
    constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
    // The top of the range is the largest multiple of the step. For int32 with a step of 256 it is
    // 2147483647 + 1 - 256 = 2147483392, so clipping keeps the result on the grid.
    const double high = static_cast<double>(std::numeric_limits<T>::max()) + 1.0 - step;
    for (std::size_t i = 0; i < count; ++i) {
        const double scaled = static_cast<double>(samples[i]) * gain + noise.next() * step;
        const double rounded = std::nearbyint(scaled / step) * step;
        samples[i] = static_cast<T>(std::clamp(rounded, low, high));
    }
}

} // namespace

void apply_gain(void *samples, ReadType read_type, std::size_t count, SampleType stream_type, float gain,
                DitherNoise &noise) noexcept
{
    // Leaving early on a gain of exactly 1 keeps the file's samples free of dither.
    if (gain == 1.0f || count == 0)
        return;
    switch (read_type) {
    case ReadType::Int16:
        scale_integers(static_cast<int16_t *>(samples), count, gain, 1.0, noise);
        return;
    case ReadType::Int32:
        scale_integers(static_cast<int32_t *>(samples), count, gain, integer_step(read_type, stream_type),
                       noise);
        return;
    case ReadType::Float32:
        break;
    }
    auto *floats = static_cast<float *>(samples);
    double step = 0.0;
    // These steps match pack_float's scales of 32768 and 2^23. Floats bound for a float32 or int32
    // stream keep step 0 and get no dither.
    if (stream_type == SampleType::Int16)
        step = 0x1.0p-15;
    else if (stream_type == SampleType::Int24)
        step = 0x1.0p-23;
    for (std::size_t i = 0; i < count; ++i) {
        double value = static_cast<double>(floats[i]) * gain;
        if (step > 0.0)
            value += noise.next() * step;
        floats[i] = static_cast<float>(value);
    }
}

double gain_factor(double gain_db) noexcept
{
    // Returns exactly 1 for 0 dB, so apply_gain's early exit on a gain of 1 applies.
    return gain_db == 0.0 ? 1.0 : std::pow(10.0, gain_db / 20.0);
}

} // namespace vellora
