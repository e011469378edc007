#pragma once
// A gain applied to decoded samples before they are packed into the stream's format, with
// triangular (TPDF) dither at the resolution the stream keeps of them. A gain of exactly 1 leaves
// every sample as it is: with the gain off the stream carries the file's own samples.

#include "audio/sample_types.h"

#include <cstddef>
#include <cstdint>

namespace vellora {

// The noise source of the dither: a small generator that never allocates.
class DitherNoise
{
public:
    // Triangular noise in (-1, 1): the sum of two uniform values in [-0.5, 0.5).
    double next() noexcept { return uniform() + uniform(); }

private:
    double uniform() noexcept
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<double>(state_ >> 11) * 0x1.0p-53 - 0.5;
    }
    uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

// Scales `count` samples of `read_type` at `samples` in place by `gain`. Integer samples are
// rounded, with dither, to the steps that survive packing into `stream_type` and clipped to their
// range; floats packed into an integer stream get the dither of that stream's step (the packing
// rounds them); floats into a float stream are only scaled. Allocates nothing, waits for nothing.
void apply_gain(void *samples, ReadType read_type, std::size_t count, SampleType stream_type, float gain,
                DitherNoise &noise) noexcept;

// The linear factor of a gain in dB; exactly 1 for 0 dB.
double gain_factor(double gain_db) noexcept;

} // namespace vellora
