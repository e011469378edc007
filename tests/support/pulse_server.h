#pragma once
// Real sound for tests: a private PulseAudio daemon with one null sink, a recorder of that sink's
// monitor, and the few measurements a test needs to tell what was heard (a tone's level, silent
// spans, the first sound).

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <vector>

namespace vellora::test {

// A PulseAudio daemon of this test process only: its own runtime folder, its own socket, one null
// sink named "vnull" made the default. It runs as a child process and is stopped by its pid when
// the object goes away (and by the kernel if the test process dies first).
class PulseServer
{
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer &) = delete;
    PulseServer &operator=(const PulseServer &) = delete;

    // False when the daemon could not be started; reason() then says why.
    bool available() const { return available_; }
    const QString &reason() const { return reason_; }

    QString sink() const { return QStringLiteral("vnull"); }
    QString monitor() const { return sink() + QStringLiteral(".monitor"); }
    // "unix:<socket>", the address clients are given through PULSE_SERVER.
    QString server() const;
    qint64 pid() const;

    // Points every PulseAudio client of this process at the daemon (GStreamer's pulsesink, ALSA's
    // "pulse" device, the recorder): sets PULSE_SERVER and PULSE_SINK.
    void use_in_this_process() const;

    // Adds another null sink (a second output device) with the given name and description;
    // returns its module index for remove_sink, or -1 when pactl failed.
    int add_null_sink(const QString &name, const QString &description) const;
    bool remove_sink(int module) const;

private:
    QTemporaryDir runtime_;
    QProcess daemon_;
    bool available_ = false;
    QString reason_;
};

// Records the null sink's monitor as 44.1 kHz stereo 16-bit samples while it runs.
class MonitorRecorder
{
public:
    static constexpr int RATE = 44100;

    // Records the monitor of `sink`, by default the server's own null sink.
    explicit MonitorRecorder(const PulseServer &server, const QString &sink = {});
    ~MonitorRecorder();

    bool start();
    // Stops recording and returns what was heard, mixed to mono in -1..1.
    std::vector<float> stop();
    // What was heard so far, without stopping.
    std::vector<float> snapshot();

private:
    std::vector<float> to_mono() const;

    const PulseServer &server_;
    QString source_;
    QProcess recorder_;
    QByteArray bytes_;
};

// Amplitude (0..1 for a full-scale sine) of the component at `frequency` in `samples[begin, end)`,
// by a Goertzel filter.
double tone_amplitude(const std::vector<float> &samples, int rate, double frequency, std::size_t begin = 0,
                      std::size_t end = SIZE_MAX);

// Root mean square of `samples[begin, end)`.
double rms(const std::vector<float> &samples, std::size_t begin = 0, std::size_t end = SIZE_MAX);

// Index of the first sample whose magnitude exceeds `threshold`, or samples.size().
std::size_t first_sound(const std::vector<float> &samples, float threshold = 0.01f);

struct Span
{
    std::size_t begin = 0, end = 0;
    std::size_t length() const { return end - begin; }
};

// Runs of at least `min_length` samples whose magnitude stays at or below `threshold`, inside the
// part between the first and the last sound (leading and trailing silence are not gaps).
std::vector<Span> silent_gaps(const std::vector<float> &samples, float threshold = 0.01f,
                              std::size_t min_length = 8);

// The frequency of a tone in [begin, end) by its rising zero crossings; 0 with fewer than two.
double tone_hz(const std::vector<float> &samples, std::size_t begin, std::size_t end);

// The silences of a recording of one tone followed by another: the longest silent run with the
// first tone in the 10 ms before it and the second in the 10 ms after it (the join; 0 when the
// tones meet), and the longest other silent run between the first and the last sound (dropouts).
struct JoinSilence
{
    std::size_t at_join = 0, elsewhere = 0;
};
JoinSilence join_silence(const std::vector<float> &samples, double first_hz, double second_hz);

} // namespace vellora::test
