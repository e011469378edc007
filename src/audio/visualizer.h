#pragma once
// The values of the seek-bar trace: an oscilloscope line of the latest block of samples, or its
// spectrum from 20 Hz to half the sample rate on a logarithmic axis. The modes, their stored names
// and normalize_visualizer_mode live with the settings (core/settings_keys.h).

#include "audio/sample_types.h"

#include <QString>

#include <span>
#include <vector>

namespace vellora {

// Mono samples in -1..1 of a block in the exclusive player's read type: integers divided by the
// larger magnitude of their type's range (32768, 2147483648), floats as they are; each frame is the
// mean of its channels. An empty block gives no samples.
std::vector<float> native_samples_to_mono(const SampleBlock &block);

// The points to compute for a seek bar `width` pixels wide: a third of the width, within 96..320.
int visualizer_point_count(int width);

// The values to draw for `samples` at `sample_rate` in `mode` ("off", "spectrum", "waveform"),
// with at least 16 points: waveform values in -1..1, spectrum values in 0..1. "off" or fewer than
// eight samples give none; silence gives a flat line of zeros.
std::vector<double> visualizer_values(std::span<const float> samples, const QString &mode, int sample_rate,
                                      int points);

} // namespace vellora
