// Measures the exclusive engine in a real stream (ALSA's "pulse" device into a private PulseAudio
// null sink): the stream callback's time per buffer against the buffer's period, the program's CPU
// while playing with the seek-bar trace on, the gap at a gapless handoff as heard at the sink's
// monitor, and whether the monitor receives the file's samples unchanged.
//
//   build/release/bin/vellora_bench_exclusive_stream [seconds per run, default 10]
#include "audio/exclusive_player.h"
#include "audio/output_devices.h"
#include "audio/sample_gain.h"
#include "audio/shared_sample_tap.h"
#include "audio/visualizer.h"
#include "support/pulse_server.h"
#include "support/tone_files.h"
#include "ui/playback/seek_slider.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// The same rate is used for the written files, for parec's --rate and for turning frame counts
// into time.
constexpr int RATE = 44100;

// The class records each stream callback's duration and frame count in preallocated vectors.
// fetch_add gives every call its own slot. Calls beyond capacity are counted but not stored, and
// size() reports only the stored ones.
class Timings : public StreamCallbackObserver
{
public:
    // Both vectors are sized up front, so callback_done only writes into existing elements.
    explicit Timings(std::size_t capacity) : elapsed_(capacity), frames_(capacity) {}
    void callback_done(std::chrono::nanoseconds elapsed, unsigned long frames) noexcept override
    {
        const std::size_t index = count_.fetch_add(1);
        if (index < elapsed_.size()) {
            elapsed_[index] = elapsed.count();
            frames_[index] = frames;
        }
    }
    std::vector<long long> elapsed() const { return {elapsed_.begin(), elapsed_.begin() + size()}; }
    std::vector<unsigned long> frames() const { return {frames_.begin(), frames_.begin() + size()}; }
    // The count is clamped to capacity. For example, 250000 callbacks with a capacity of 200000
    // give 200000.
    std::ptrdiff_t size() const
    {
        return static_cast<std::ptrdiff_t>(std::min(count_.load(), elapsed_.size()));
    }

private:
    std::vector<long long> elapsed_;
    std::vector<unsigned long> frames_;
    std::atomic<std::size_t> count_{0};
};

// The copy is sorted and the element at q/100·n is taken, clamped to n−1. With n = 200, q = 50
// picks index 100 and q = 99 picks index 198.
template <typename T> T percentile(std::vector<T> values, double q)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(q / 100.0 * static_cast<double>(values.size())))];
}

// The result is user plus system CPU time of the whole process in seconds, seconds and
// microseconds fields added separately.
double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The function blocks in a local event loop until the player reports Stopped. The connection is
// made before play(), so an early stop is still seen. The queued file is handed over after play()
// starts. The connection is removed afterwards, so later state changes cannot reach the finished
// loop.
void play_to_end(ExclusivePlayer &player, const QString &path, const QString &queued = {})
{
    QEventLoop loop;
    const auto ended =
        QObject::connect(&player, &ExclusivePlayer::stateChanged, &loop, [&](PlayerState state) {
            if (state == PlayerState::Stopped)
                loop.quit();
        });
    player.set_source(path);
    player.play();
    if (!queued.isEmpty() && !player.queue_source(queued))
        std::printf("  the second file was not queued\n");
    loop.exec();
    QObject::disconnect(ended);
}

void callback_times(ExclusivePlayer &player, const QString &path, const char *what)
{
    Timings timings(200000);
    player.set_callback_observer(&timings);
    play_to_end(player, path);
    player.set_callback_observer(nullptr);
    const std::vector<long long> elapsed = timings.elapsed();
    // The median buffer size is taken as the period. For example, 1024 frames at 44100 Hz is about
    // 23220 µs.
    const unsigned long frames = percentile(timings.frames(), 50);
    const double period_us = 1e6 * static_cast<double>(frames) / RATE;
    // A p99 below 100 % of the period means 99 % of callbacks finished within the time their
    // buffer plays.
    std::printf("  %-34s %6zu buffers of %lu frames (period %.0f us): p50 %.1f us, p99 %.1f us, max %.1f us "
                "(p99 = %.2f%% of the period)\n",
                what, elapsed.size(), frames, period_us, percentile(elapsed, 50) / 1e3,
                percentile(elapsed, 99) / 1e3,
                static_cast<double>(*std::max_element(elapsed.begin(), elapsed.end())) / 1e3,
                100.0 * static_cast<double>(percentile(elapsed, 99)) / 1e3 / period_us);
}

// This reproduces the window's seek-bar trace: every 65 ms the latest samples are turned into
// trace values and repainted at once. With "off" the timer never starts, which gives the baseline.
// The CPU share is CPU seconds over wall seconds; for example, 0.5 s in 10 s is 5 %.
void cpu_while_playing(ExclusivePlayer &player, const QString &path, const QString &mode)
{
    SeekSlider slider;
    slider.resize(900, 34);
    slider.setRange(0, 1000);
    slider.set_visualizer_mode(mode);
    slider.set_visualizer_active(mode != u"off");
    slider.show();
    QTimer timer;
    timer.setInterval(65);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const std::vector<float> mono = native_samples_to_mono(player.latest_visualizer_samples());
        slider.set_visualizer_values(
            visualizer_values(mono, mode, player.sample_rate(), visualizer_point_count(slider.width())));
        slider.repaint();
    });
    if (mode != u"off")
        timer.start();
    QElapsedTimer wall;
    wall.start();
    const double before = cpu_seconds();
    play_to_end(player, path);
    const double used = cpu_seconds() - before;
    std::printf("  exclusive, trace %-9s %.2f%% of one core (%.2f s CPU in %.2f s)\n", qPrintable(mode),
                100.0 * used / (static_cast<double>(wall.elapsed()) / 1000.0), used,
                static_cast<double>(wall.elapsed()) / 1000.0);
}

// No player runs here. The tap is read at the elapsed wall time, 2048 samples per tick for
// `seconds` seconds, so only the cost of the tap and the trace is measured.
void cpu_of_the_tap(const QString &path, const QString &mode, int seconds)
{
    SharedSampleTap tap;
    tap.open(path);
    SeekSlider slider;
    slider.resize(900, 34);
    slider.set_visualizer_mode(mode);
    slider.set_visualizer_active(true);
    slider.show();
    QElapsedTimer wall;
    wall.start();
    QTimer timer;
    timer.setInterval(65);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const TapBlock block = tap.block_at(wall.elapsed(), 2048);
        slider.set_visualizer_values(visualizer_values(block.samples, mode, block.sample_rate,
                                                       visualizer_point_count(slider.width())));
        slider.repaint();
    });
    timer.start();
    const double before = cpu_seconds();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double used = cpu_seconds() - before;
    std::printf("  shared-mode tap + trace %-9s %.2f%% of one core (the shared player itself not included)\n",
                qPrintable(mode), 100.0 * used / (static_cast<double>(wall.elapsed()) / 1000.0));
}

// Frames that carry their own address: the left channel counts frames modulo 32000, the right
// channel holds the file's number and the count's upper part. What the monitor hears can then be
// traced back to the file and frame it came from.
int16_t left_of(int64_t frame)
{
    // The left sample ranges from −16000 to 15999, which fits an int16.
    return static_cast<int16_t>(frame % 32000 - 16000);
}
int16_t right_of(int file, int64_t frame)
{
    // For example, file 1 at frame 40000 gives left −8000 and right 4000 + 1 − 16000 = −11999. A 3
    // s file has frames up to 132299, so frame/32000 stays at 4 or below.
    return static_cast<int16_t>(file * 4000 + frame / 32000 - 16000);
}

// This writes a stereo 16-bit WAV at RATE and returns false only if opening or closing fails. The
// frame count written is not checked.
bool write_addressed(const QString &path, int file, int64_t frames)
{
    SF_INFO info{};
    info.samplerate = RATE;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *sound = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!sound)
        return false;
    std::vector<int16_t> samples(static_cast<std::size_t>(frames) * 2);
    for (int64_t f = 0; f < frames; ++f) {
        samples[static_cast<std::size_t>(2 * f)] = left_of(f);
        samples[static_cast<std::size_t>(2 * f + 1)] = right_of(file, f);
    }
    sf_writef_short(sound, samples.data(), frames);
    return sf_close(sound) == 0;
}

void handoff_and_exactness(ExclusivePlayer &player, const PulseServer &server, const QTemporaryDir &dir)
{
    const int64_t frames = 3 * RATE;
    const QString first = dir.filePath(u"first.wav"_s), second = dir.filePath(u"second.wav"_s);
    write_addressed(first, 1, frames);
    write_addressed(second, 2, frames);
    QProcess recorder;
    // The sink's monitor is recorded as raw stereo s16le at RATE, so heard frames compare one to
    // one with the written frames.
    recorder.start(u"parec"_s,
                   {u"--server="_s + server.server(), u"-d"_s, server.monitor(), u"--latency-msec=20"_s,
                    u"--format=s16le"_s, u"--rate=44100"_s, u"--channels=2"_s, u"--raw"_s});
    recorder.waitForStarted();
    QByteArray bytes;
    // The function waits up to 2 s at a time for parec's first data. That data is then discarded,
    // so recording is running before playback begins.
    while (bytes.isEmpty() && recorder.waitForReadyRead(2000))
        bytes += recorder.readAllStandardOutput();
    bytes.clear();
    QObject::connect(&recorder, &QProcess::readyReadStandardOutput,
                     [&] { bytes += recorder.readAllStandardOutput(); });
    // The second file is queued behind the first, so the handoff is gapless.
    play_to_end(player, first, second);
    QEventLoop loop;
    // An extra 500 ms lets the tail reach the monitor before parec is stopped.
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    recorder.terminate();
    recorder.waitForFinished();
    bytes += recorder.readAllStandardOutput();

    const auto *samples = reinterpret_cast<const int16_t *>(bytes.constData());
    // A stereo s16 frame takes 4 bytes.
    const std::size_t heard = static_cast<std::size_t>(bytes.size()) / 4;
    // Each heard frame: which file and frame it is, or -1 for anything else (silence included).
    int64_t first_a = -1, last_a = -1, first_b = -1, last_b = -1, exact = 0, foreign = 0;
    std::size_t last_a_at = 0, first_b_at = 0, silent_inside = 0, out_of_order = 0;
    int64_t expected_next = -1;
    int expected_file = 0;
    for (std::size_t i = 0; i < heard; ++i) {
        const int16_t left = samples[2 * i], right = samples[2 * i + 1];
        // An all-zero frame is counted as silence. It only counts as silent inside when it falls
        // after the first file's first frame and before the second file's first frame.
        if (left == 0 && right == 0) {
            if (first_a >= 0 && first_b < 0)
                ++silent_inside;
            continue;
        }
        const int64_t low = left + 16000;
        const int file = (right + 16000) / 4000;
        // This decodes the example of right_of: left −8000 and right −11999 give low 8000, file
        // 4001/4000 = 1, and frame (4001 − 4000)·32000 + 8000 = 40000.
        const int64_t frame = (right + 16000 - file * 4000) * 32000 + low;
        // Re-encoding the decoded address must reproduce both samples exactly, so any sample
        // changed on the way, even slightly, counts as foreign.
        const bool valid = (file == 1 || file == 2) && frame < frames && left_of(frame) == left &&
                           right_of(file, frame) == right;
        if (!valid) {
            ++foreign;
            continue;
        }
        ++exact;
        // A frame is out of order unless it is the same file's next frame. The one allowed jump is
        // from the first file's last frame, after which expected_next equals frames, to the second
        // file's frame 0.
        if (expected_file && (file != expected_file || frame != expected_next) &&
            !(expected_file == 1 && file == 2 && frame == 0 && expected_next == frames))
            ++out_of_order;
        expected_file = file;
        expected_next = frame + 1;
        if (file == 1) {
            if (first_a < 0)
                first_a = frame;
            last_a = frame;
            last_a_at = i;
        } else {
            if (first_b < 0) {
                first_b = frame;
                first_b_at = i;
            }
            last_b = frame;
        }
    }
    std::printf("  heard %zu frames; %lld carry a file frame unchanged, %lld do not\n", heard,
                static_cast<long long>(exact), static_cast<long long>(foreign));
    std::printf("  first file: frames %lld..%lld of 0..%lld; second file: frames %lld..%lld of 0..%lld\n",
                static_cast<long long>(first_a), static_cast<long long>(last_a),
                static_cast<long long>(frames - 1), static_cast<long long>(first_b),
                static_cast<long long>(last_b), static_cast<long long>(frames - 1));
    // A distance of 1 means the second file's first frame directly followed the first file's last
    // frame at the monitor.
    std::printf(
        "  at the handoff: the first file's last frame and the second file's frame %lld are %zu frame(s) "
        "apart at the monitor (1 = no gap); out-of-order frames: %zu; silent frames inside: %zu\n",
        static_cast<long long>(first_b), first_b_at - last_a_at, out_of_order, silent_inside);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The run length is at least 1 s. A non-numeric argument is read by atoi as 0, which becomes
    // 1.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    PulseServer server;
    if (!server.available()) {
        std::fprintf(stderr, "no sound server: %s\n", qPrintable(server.reason()));
        return 1;
    }
    server.use_in_this_process();
    std::optional<int> pulse;
    // This looks up ALSA's "pulse" device in the exclusive listing. If the name is listed twice,
    // the last index wins.
    for (const ExclusiveOutputDevice &device : wasapi_output_devices())
        if (device.name == u"pulse")
            pulse = device.index;
    if (!pulse) {
        std::fprintf(stderr, "ALSA's pulse device is not listed\n");
        return 1;
    }
    ExclusivePlayer player;
    player.set_device(pulse);
    QTemporaryDir dir;
    // Each test tone is 440 Hz, stereo, `seconds` long, with a final 0.5 and a per-file format.
    const auto tone = [&](const char *name, int format) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        write_tone_file(path, {RATE, 2, format, 440.0, static_cast<double>(seconds), 0.5});
        return path;
    };
    const QString wav16 = tone("tone16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const QString flac24 = tone("tone24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    const QString wav_float = tone("float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    std::printf("Stream callback, %d s each:\n", seconds);
    callback_times(player, wav16, "16-bit WAV as int16");
    callback_times(player, flac24, "24-bit FLAC as int24");
    callback_times(player, wav_float, "float WAV as float32");

    std::printf("CPU of this process while playing %d s:\n", seconds);
    for (const QString &mode : {u"off"_s, u"waveform"_s, u"spectrum"_s})
        cpu_while_playing(player, wav16, mode);
    for (const QString &mode : {u"waveform"_s, u"spectrum"_s})
        cpu_of_the_tap(flac24, mode, seconds);

    std::printf("Gapless handoff of two 3 s files, 16-bit at the sink's rate:\n");
    handoff_and_exactness(player, server, dir);
    // A ReplayGain of 0 dB must leave every sample as the file has it.
    player.set_gain(static_cast<float>(gain_factor(0.0)));
    std::printf("The same with a ReplayGain of 0 dB:\n");
    // This second run repeats the handoff with the gain set, so its exact and foreign counts can
    // be compared with the first run's.
    handoff_and_exactness(player, server, dir);
    return 0;
}
