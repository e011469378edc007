/*
 * Turns a block of mono samples into the points the visualizer draws: a waveform scaled so its
 * loud part fills most of the height, or a spectrum in decibels on a logarithmic frequency axis.
 * visualizer_values clears non-finite values, the mean and silence, then picks the mode. The
 * spectrum path windows the block and takes magnitudes from RealDft, a transform of any length
 * that dft_for caches per thread. native_samples_to_mono first brings an engine's interleaved
 * block to mono floats in -1..1.
 */
#include "audio/visualizer.h"

#include <kiss_fft.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <numbers>
#include <numeric>

namespace vellora {

namespace {

// Any sample within this of the block's mean counts as silence; a block made only of such samples
// draws as flat zeros.
constexpr double SILENCE = 1e-7;

// Each factor found is divided out, so what is left after the loop is prime or 1: 383 finds no
// factor up to 19 and returns 383, and 12 gives 2, leaves 3 and returns 3.
int largest_prime_factor(int n)
{
    int largest = 1;
    for (int p = 2; p * p <= n; ++p)
        while (n % p == 0) {
            largest = p;
            n /= p;
        }
    return std::max(largest, n);
}

struct CfgFree
{
    void operator()(void *cfg) const { kiss_fft_free(cfg); }
};
using FftCfg = std::unique_ptr<kiss_fft_state, CfgFree>;
using FftrCfg = std::unique_ptr<kiss_fftr_state, CfgFree>;

// Magnitudes of the discrete Fourier transform of a real block of any length n, bins 0..n/2.
// KissFFT's mixed-radix transform is fast when n has only small prime factors; a length with a
// large prime factor (an engine buffer of 383 frames, say) goes through Bluestein's chirp
// transform over a power-of-two size instead, so that no length costs O(n^2).
class RealDft
{
public:
    explicit RealDft(int n) : n_(n)
    {
        // kiss_fftr runs a complex transform of half the length, so an even n qualifies by the
        // factors of n/2: 384 has n/2 = 192 = 2^6 x 3.
        if (n % 2 == 0 && largest_prime_factor(n / 2) <= SMALL_FACTOR) {
            real_.reset(kiss_fftr_alloc(n, 0, nullptr, nullptr));
            spectrum_.resize(static_cast<std::size_t>(n / 2 + 1));
        } else if (largest_prime_factor(n) <= SMALL_FACTOR) {
            complex_.reset(kiss_fft_alloc(n, 0, nullptr, nullptr));
            input_.resize(static_cast<std::size_t>(n));
            spectrum_.resize(static_cast<std::size_t>(n));
        } else {
            prepare_chirp();
        }
    }

    int size() const { return n_; }
    // The symmetric Hann window of this length.
    const std::vector<double> &window()
    {
        if (window_.empty()) {
            window_.resize(static_cast<std::size_t>(n_));
            for (int k = 0; k < n_; ++k)
                window_[static_cast<std::size_t>(k)] =
                    0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * k / (n_ - 1));
        }
        return window_;
    }

    // block must hold n samples; out gets the n/2 + 1 magnitudes of bins 0 to n/2, whichever of
    // the three paths is set.
    void magnitudes(const std::vector<float> &block, std::vector<double> &out)
    {
        const std::size_t bins = static_cast<std::size_t>(n_ / 2 + 1);
        out.resize(bins);
        if (real_) {
            kiss_fftr(real_.get(), block.data(), spectrum_.data());
        } else if (complex_) {
            for (int k = 0; k < n_; ++k)
                input_[static_cast<std::size_t>(k)] = {block[static_cast<std::size_t>(k)], 0.0f};
            // The complex path yields n bins; for real input the upper half mirrors the lower, so
            // only the first n/2 + 1 are read below.
            kiss_fft(complex_.get(), input_.data(), spectrum_.data());
        } else {
            chirp_transform(block);
        }
        for (std::size_t k = 0; k < bins; ++k) {
            const double re = spectrum_[k].r, im = spectrum_[k].i;
            out[k] = std::sqrt(re * re + im * im);
        }
    }

private:
    static constexpr int SMALL_FACTOR = 32;

    // X[k] = conj(w[k]) * sum_j (x[j] conj(w[j])) w[k - j] with w[j] = exp(i pi j^2 / n): a
    // convolution, done by transforms of a power-of-two size m >= 2n - 1.
    void prepare_chirp()
    {
        // For n = 383, m is 1024, the first power of two not below 765, so the circular
        // convolution cannot wrap into the first n outputs.
        m_ = 1;
        while (m_ < 2 * n_ - 1)
            m_ *= 2;
        forward_.reset(kiss_fft_alloc(m_, 0, nullptr, nullptr));
        inverse_.reset(kiss_fft_alloc(m_, 1, nullptr, nullptr));
        chirp_.resize(static_cast<std::size_t>(n_));
        for (int j = 0; j < n_; ++j) {
            // j^2 mod 2n keeps the angle exact for long blocks.
            const long long square = (static_cast<long long>(j) * j) % (2LL * n_);
            const double angle = std::numbers::pi * static_cast<double>(square) / n_;
            chirp_[static_cast<std::size_t>(j)] = std::polar(1.0, angle);
        }
        // The kernel holds w at offsets -(n-1)..n-1: non-negative offsets at their own index,
        // negative ones wrapped to m - |d|, zeros between; w is even, so both sides match.
        std::vector<kiss_fft_cpx> kernel(static_cast<std::size_t>(m_), kiss_fft_cpx{0.0f, 0.0f});
        for (int j = 0; j < n_; ++j) {
            const std::complex<double> w = chirp_[static_cast<std::size_t>(j)];
            const kiss_fft_cpx value{static_cast<float>(w.real()), static_cast<float>(w.imag())};
            kernel[static_cast<std::size_t>(j)] = value;
            if (j > 0)
                kernel[static_cast<std::size_t>(m_ - j)] = value;
        }
        kernel_spectrum_.resize(static_cast<std::size_t>(m_));
        // The kernel's spectrum depends only on n, so it is transformed once here and reused for
        // every block.
        kiss_fft(forward_.get(), kernel.data(), kernel_spectrum_.data());
        input_.resize(static_cast<std::size_t>(m_));
        work_.resize(static_cast<std::size_t>(m_));
        spectrum_.resize(static_cast<std::size_t>(n_ / 2 + 1));
    }

    void chirp_transform(const std::vector<float> &block)
    {
        // Zeroing first leaves entries n to m - 1 empty, as the linear convolution needs.
        std::fill(input_.begin(), input_.end(), kiss_fft_cpx{0.0f, 0.0f});
        for (int j = 0; j < n_; ++j) {
            const std::complex<double> a = static_cast<double>(block[static_cast<std::size_t>(j)]) *
                                           std::conj(chirp_[static_cast<std::size_t>(j)]);
            input_[static_cast<std::size_t>(j)] = {static_cast<float>(a.real()),
                                                   static_cast<float>(a.imag())};
        }
        kiss_fft(forward_.get(), input_.data(), work_.data());
        for (int k = 0; k < m_; ++k) {
            const auto index = static_cast<std::size_t>(k);
            const std::complex<float> product =
                std::complex<float>(work_[index].r, work_[index].i) *
                std::complex<float>(kernel_spectrum_[index].r, kernel_spectrum_[index].i);
            work_[index] = {product.real(), product.imag()};
        }
        kiss_fft(inverse_.get(), work_.data(), input_.data());
        // KissFFT's inverse is unscaled, so the result is divided by m; only bins 0 to n/2 are
        // formed.
        const double scale = 1.0 / m_;
        for (int k = 0; k <= n_ / 2; ++k) {
            const auto index = static_cast<std::size_t>(k);
            const std::complex<double> value =
                std::complex<double>(input_[index].r, input_[index].i) * scale * std::conj(chirp_[index]);
            spectrum_[index] = {static_cast<float>(value.real()), static_cast<float>(value.imag())};
        }
    }

    int n_ = 0;
    int m_ = 0;
    // The constructor sets up exactly one path: real_, complex_, or forward_ and inverse_ with the
    // chirp data.
    FftrCfg real_;
    FftCfg complex_, forward_, inverse_;
    std::vector<kiss_fft_cpx> input_, spectrum_, work_, kernel_spectrum_;
    std::vector<std::complex<double>> chirp_;
    std::vector<double> window_;
};

// The transform of the last block length is kept: blocks of one engine share their length.
RealDft &dft_for(int n)
{
    // One cached transform per thread, so threads never share its buffers; the returned reference
    // holds until the same thread asks for another length.
    thread_local std::unique_ptr<RealDft> cached;
    if (!cached || cached->size() != n)
        cached = std::make_unique<RealDft>(n);
    return *cached;
}

// Percentile q (0..100) with linear interpolation between the two nearest ranks.
double percentile(std::vector<double> values, double q)
{
    // With 16 values and q = 95, rank is 14.25: nth_element puts the 15th smallest at index 14,
    // the smallest of the rest is the next rank, giving v14 + 0.25 x (v15 - v14).
    const double rank = q / 100.0 * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(std::floor(rank));
    const auto high = static_cast<std::size_t>(std::ceil(rank));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(low), values.end());
    const double low_value = values[low];
    if (high == low)
        return low_value;
    const double high_value =
        *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(low) + 1, values.end());
    return low_value + (high_value - low_value) * (rank - static_cast<double>(low));
}

// Linear interpolation of (xs, ys) at x, holding the end values outside; xs ascending.
double interpolate(std::span<const double> ys, double x, double step)
{
    // x counts in steps of `step` from the first entry: with a bin width of 46.875 Hz, 20 Hz falls
    // at 0.427, between bins 0 and 1.
    const double position = x / step;
    if (position <= 0.0)
        return ys.front();
    const auto last = ys.size() - 1;
    if (position >= static_cast<double>(last))
        return ys.back();
    const auto index = static_cast<std::size_t>(position);
    const double fraction = position - static_cast<double>(index);
    return ys[index] + (ys[index + 1] - ys[index]) * fraction;
}

std::vector<double> waveform_values(const std::vector<double> &block, int points)
{
    const std::size_t n = block.size();
    std::vector<double> values(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i) {
        // The first and last points fall exactly on the block's ends, the rest at evenly spaced
        // fractional places between them.
        const double position = static_cast<double>(i) * static_cast<double>(n - 1) / (points - 1);
        values[static_cast<std::size_t>(i)] = interpolate(block, position, 1.0);
    }
    std::vector<double> magnitudes(values.size());
    std::transform(values.begin(), values.end(), magnitudes.begin(), [](double v) { return std::abs(v); });
    // The 95th percentile of the magnitudes, at least 0.08, is brought to 0.88 with the gain
    // capped at 4: a reference of 0.5 gives 1.76, any below 0.22 gets 4.
    const double reference = std::max(0.08, percentile(std::move(magnitudes), 95.0));
    const double gain = std::min(4.0, 0.88 / reference);
    for (double &value : values)
        value = std::clamp(value * gain, -1.0, 1.0);
    return values;
}

std::vector<double> spectrum_values(const std::vector<double> &block, int sample_rate, int points)
{
    const int n = static_cast<int>(block.size());
    // A rate of 0 or less counts as 1, which keeps the bin width positive and the top target at 40
    // Hz.
    const double rate = std::max(sample_rate, 1);
    thread_local std::vector<float> windowed;
    windowed.resize(block.size());
    for (int k = 0; k < n; ++k) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * k / (n - 1));
        windowed[static_cast<std::size_t>(k)] =
            static_cast<float>(block[static_cast<std::size_t>(k)] * window);
    }
    thread_local std::vector<double> magnitudes;
    dft_for(n).magnitudes(windowed, magnitudes);
    const auto zeros = std::vector<double>(static_cast<std::size_t>(points), 0.0);
    // A block with no energy left after windowing draws as zeros.
    if (magnitudes.size() < 2 || *std::max_element(magnitudes.begin(), magnitudes.end()) <= 1e-12)
        return zeros;

    // Targets from 20 Hz to half the rate (at least 40 Hz), evenly spaced on a logarithmic axis.
    const double low = 20.0;
    const double high = std::max(40.0, rate / 2.0);
    const double bin_width = rate / n;
    std::vector<double> levels(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i) {
        // At 44100 Hz and 96 points the targets run from 20 Hz at i = 0 to 22050 Hz at i = 95,
        // each a fixed ratio above the last.
        const double frequency = low * std::pow(high / low, static_cast<double>(i) / (points - 1));
        const double magnitude = interpolate(magnitudes, frequency, bin_width);
        levels[static_cast<std::size_t>(i)] = 20.0 * std::log10(magnitude + 1e-12);
    }
    // The 60 dB below the block's own peak span the height.
    const double floor = *std::max_element(levels.begin(), levels.end()) - 60.0;
    std::vector<double> values(levels.size());
    // A target at the peak maps to 1, one 30 dB below it to 0.5, and anything 60 dB or more below
    // to 0.
    std::transform(levels.begin(), levels.end(), values.begin(),
                   [floor](double level) { return std::clamp((level - floor) / 60.0, 0.0, 1.0); });
    if (points >= 3) {
        std::vector<double> smoothed(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double left = i > 0 ? values[i - 1] : 0.0;
            const double right = i + 1 < values.size() ? values[i + 1] : 0.0;
            // Neighbours past the ends count as 0, so the first point becomes 0.6 of itself plus
            // 0.2 of the second.
            smoothed[i] = 0.2 * left + 0.6 * values[i] + 0.2 * right;
        }
        values = std::move(smoothed);
    }
    return values;
}

} // namespace

std::vector<float> native_samples_to_mono(const SampleBlock &block)
{
    if (block.frames <= 0)
        return {};
    // A channel count of 0 or less is read as 1, keeping the division below defined.
    const int channels = std::max(block.channels, 1);
    return std::visit(
        [&](const auto &samples) {
            using Sample = typename std::decay_t<decltype(samples)>::value_type;
            double scale = 1.0;
            if constexpr (std::is_integral_v<Sample>)
                scale = -static_cast<double>(std::numeric_limits<Sample>::min());
            // Frames beyond what the sample vector holds are not read, even if frames claims more.
            const std::size_t frames = std::min(static_cast<std::size_t>(block.frames),
                                                samples.size() / static_cast<std::size_t>(channels));
            std::vector<float> mono(frames);
            for (std::size_t f = 0; f < frames; ++f) {
                double sum = 0.0;
                for (int c = 0; c < channels; ++c)
                    sum += static_cast<double>(
                        samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)]);
                mono[f] = static_cast<float>(sum / channels / scale);
            }
            return mono;
        },
        block.samples);
}

int visualizer_point_count(int width)
{
    // A third of the width, held between 96 and 320: 600 gives 200, 200 gives 96, 1200 gives 320.
    return std::max(96, std::min(320, width / 3));
}

std::vector<double> visualizer_values(std::span<const float> samples, const QString &mode, int sample_rate,
                                      int points)
{
    // Fewer than 8 samples or mode "off" draw nothing; any mode other than "spectrum" draws the
    // waveform.
    if (mode == u"off" || samples.size() < 8)
        return {};
    const int count = std::max(16, points);

    // Not-a-number as 0, infinities as the largest finite values; then the block's mean removed.
    std::vector<double> block(samples.size());
    constexpr double LARGEST = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float sample = samples[i];
        block[i] = std::isnan(sample) ? 0.0 : std::isinf(sample) ? (sample > 0 ? LARGEST : -LARGEST) : sample;
    }
    // Removing the mean takes away a constant offset, which would otherwise shift the waveform and
    // put energy near bin 0 of the spectrum.
    const double mean = std::accumulate(block.begin(), block.end(), 0.0) / static_cast<double>(block.size());
    bool silent = true;
    for (double &value : block) {
        value -= mean;
        silent = silent && std::abs(value) <= SILENCE;
    }
    if (silent)
        return std::vector<double>(static_cast<std::size_t>(count), 0.0);
    if (mode == u"spectrum")
        return spectrum_values(block, sample_rate, count);
    return waveform_values(block, count);
}

} // namespace vellora
