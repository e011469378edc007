// The seek-bar trace's cost per 65 ms tick: the values of one block in either mode (blocks of
// 4,096 samples, and lengths an engine may deliver), the exclusive block's mono form, the
// shared-mode tap's read of the block at the player's position, and the drawing of the line.
#include "audio/shared_sample_tap.h"
#include "audio/visualizer.h"
#include "support/tone_files.h"
#include "ui/playback/seek_slider.h"
#include "ui/playback/trace_line.h"

#include <QImage>
#include <QPolygonF>

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

std::vector<float> music_like(int n)
{
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::vector<float> block(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        block[static_cast<std::size_t>(k)] =
            static_cast<float>(0.4 * std::sin(2.0 * std::numbers::pi * 220.0 * k / 44100.0) +
                               0.2 * std::sin(2.0 * std::numbers::pi * 3300.0 * k / 44100.0)) +
            noise(random);
    return block;
}

void values(benchmark::State &state, const QString &mode)
{
    const std::vector<float> block = music_like(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(visualizer_values(block, mode, 44100, 320));
}

void BM_Waveform(benchmark::State &state)
{
    values(state, u"waveform"_s);
}
void BM_Spectrum(benchmark::State &state)
{
    values(state, u"spectrum"_s);
}
// 4096; 4410 (100 ms at 44.1 kHz); 383, 4093 and 8191 (primes: the chirp transform).
BENCHMARK(BM_Waveform)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Spectrum)->Arg(4096)->Arg(4410)->Arg(383)->Arg(4093)->Arg(8191)->Unit(benchmark::kMicrosecond);

void BM_NativeSamplesToMono(benchmark::State &state)
{
    SampleBlock block{4096, 2, std::vector<int16_t>(8192, 1000)};
    for (auto _ : state)
        benchmark::DoNotOptimize(native_samples_to_mono(block));
}
BENCHMARK(BM_NativeSamplesToMono)->Unit(benchmark::kMicrosecond);

// One tick of the tap: the block at a position 65 ms after the last one, through a 60 s file.
void tap(benchmark::State &state, int format, const char *suffix)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"long."_s + QString::fromLatin1(suffix));
    if (!vellora::test::write_tone_file(path, {44100, 2, format, 440.0, 60.0, 0.5})) {
        state.SkipWithError("libsndfile cannot write this format");
        return;
    }
    SharedSampleTap shared_tap;
    shared_tap.open(path);
    qint64 position = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(shared_tap.block_at(position, 2048));
        position = (position + 65) % 59000;
    }
}
void BM_TapWav(benchmark::State &state)
{
    tap(state, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "wav");
}
void BM_TapFlac(benchmark::State &state)
{
    tap(state, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "flac");
}
void BM_TapOgg(benchmark::State &state)
{
    tap(state, SF_FORMAT_OGG | SF_FORMAT_VORBIS, "ogg");
}
void BM_TapMp3(benchmark::State &state)
{
    tap(state, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "mp3");
}
BENCHMARK(BM_TapWav)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TapFlac)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TapOgg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TapMp3)->Unit(benchmark::kMicrosecond);

} // namespace

// The waveform's line drawn as the seek bar draws it, over the bar's width in the window at its
// smallest and at its first size on a full HD screen.
void BM_TraceLine(benchmark::State &state)
{
    const int width = static_cast<int>(state.range(0)), height = SeekSlider::MINIMUM_HEIGHT;
    const int count = visualizer_point_count(width);
    const std::vector<double> values = visualizer_values(music_like(4096), u"waveform"_s, 44100, count);
    const QRectF box = QRectF(0, 0, width, height).adjusted(3, 4, -3, -4);
    QPolygonF line;
    for (int i = 0; i < count; ++i)
        line << QPointF(box.left() + box.width() * i / (count - 1),
                        box.center().y() -
                            std::clamp(values[static_cast<std::size_t>(i)], -1.0, 1.0) * 0.43 * box.height());
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QColor color(0x75, 0xc9, 0xff, SeekSlider::TRACE_ALPHA);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        draw_trace_line(image, line, SeekSlider::TRACE_WIDTH, color);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TraceLine)->Arg(473)->Arg(913)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
