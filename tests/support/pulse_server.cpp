/*
 * Starts a private PulseAudio daemon for tests, records a sink's monitor through parec, and
 * measures such recordings. PulseServer starts the daemon with its sockets and state in a
 * temporary runtime folder and polls until pactl answers; every later pactl and parec call reaches
 * it through server(). MonitorRecorder keeps parec's raw 16-bit stereo output in one byte buffer
 * and mixes it to mono floats on demand. The free functions read those mono vectors: a tone's
 * amplitude or frequency, RMS level, first sound and silent runs.
 */
#include "support/pulse_server.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <signal.h>
#include <sys/prctl.h>

namespace vellora::test {

namespace {

// Both the module's socket argument and server() name this file, so clients reach the socket the
// daemon was told to open.
QString socket_path(const QTemporaryDir &runtime)
{
    return runtime.filePath(QStringLiteral("native"));
}

// True only when pactl info exits normally with status 0 within three seconds; a timeout or failed
// start counts as no answer.
bool server_answers(const QString &server)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("--server=") + server, QStringLiteral("info")});
    return pactl.waitForFinished(3000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

} // namespace

PulseServer::PulseServer()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) {
        reason_ = QStringLiteral("pulseaudio is not installed");
        return;
    }
    if (!runtime_.isValid()) {
        reason_ = QStringLiteral("no temporary folder for the daemon");
        return;
    }

    // Runtime and state paths in the temporary folder keep this daemon's files apart from any
    // other; dropping PULSE_SERVER leaves it no other server address.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime_.path());
    env.insert(QStringLiteral("PULSE_STATE_PATH"), runtime_.filePath(QStringLiteral("state")));
    env.remove(QStringLiteral("PULSE_SERVER"));
    daemon_.setProcessEnvironment(env);
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_.setStandardOutputFile(QProcess::nullDevice());
    // The daemon must not outlive a test process that crashes.
    daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // No idle exit, no pid file, no exit on request and -n (no default script) leave the null sink
    // and the anonymous Unix socket as the only modules.
    daemon_.start(program, {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                            QStringLiteral("--use-pid-file=no"), QStringLiteral("--disallow-exit"),
                            QStringLiteral("--no-cpu-limit"), QStringLiteral("--log-level=error"),
                            QStringLiteral("-n"),
                            QStringLiteral("--load=module-null-sink sink_name=vnull rate=44100 channels=2"),
                            QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") +
                                socket_path(runtime_)});
    if (!daemon_.waitForStarted(5000)) {
        reason_ = QStringLiteral("pulseaudio did not start: ") + daemon_.errorString();
        return;
    }
    // An existing socket file is not enough: pactl must also answer, checked every 50 ms for up to
    // 10 s, and a daemon that has exited ends the wait at once.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (daemon_.state() != QProcess::Running) {
            reason_ = QStringLiteral("pulseaudio exited at start with status %1").arg(daemon_.exitCode());
            return;
        }
        if (QFileInfo::exists(socket_path(runtime_)) && server_answers(server())) {
            available_ = true;
            return;
        }
        QThread::msleep(50);
    }
    reason_ = QStringLiteral("pulseaudio did not answer within 10 s");
}

PulseServer::~PulseServer()
{
    if (daemon_.state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(daemon_.processId()), SIGTERM);
    if (!daemon_.waitForFinished(3000)) {
        daemon_.kill();
        daemon_.waitForFinished(3000);
    }
}

QString PulseServer::server() const
{
    return QStringLiteral("unix:") + socket_path(runtime_);
}

qint64 PulseServer::pid() const
{
    return daemon_.processId();
}

void PulseServer::use_in_this_process() const
{
    qputenv("PULSE_SERVER", server().toUtf8());
    qputenv("PULSE_SINK", sink().toUtf8());
}

int PulseServer::add_null_sink(const QString &name, const QString &description) const
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("--server=") + server(), QStringLiteral("load-module"),
                 QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + name,
                 QStringLiteral("rate=44100"), QStringLiteral("channels=2"),
                 QStringLiteral("sink_properties=device.description=") + description});
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return -1;
    bool ok = false;
    // pactl load-module prints the new module's index; a timeout, nonzero exit or non-numeric
    // output gives -1.
    const int module = QString::fromLatin1(pactl.readAllStandardOutput()).trimmed().toInt(&ok);
    return ok ? module : -1;
}

bool PulseServer::remove_sink(int module) const
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("--server=") + server(),
                                          QStringLiteral("unload-module"), QString::number(module)});
    return pactl.waitForFinished(5000) && pactl.exitCode() == 0;
}

MonitorRecorder::MonitorRecorder(const PulseServer &server, const QString &sink)
    : server_(server), source_((sink.isEmpty() ? server.sink() : sink) + QStringLiteral(".monitor"))
{
    recorder_.setProcessChannelMode(QProcess::SeparateChannels);
    recorder_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

MonitorRecorder::~MonitorRecorder()
{
    if (recorder_.state() != QProcess::NotRunning) {
        recorder_.kill();
        recorder_.waitForFinished(3000);
    }
}

bool MonitorRecorder::start()
{
    bytes_.clear();
    recorder_.start(QStringLiteral("parec"),
                    {QStringLiteral("--server=") + server_.server(), QStringLiteral("-d"), source_,
                     QStringLiteral("--latency-msec=20"), QStringLiteral("--format=s16le"),
                     QStringLiteral("--rate=%1").arg(RATE), QStringLiteral("--channels=2"),
                     QStringLiteral("--raw")});
    if (!recorder_.waitForStarted(5000))
        return false;
    // parec connects asynchronously; wait until the stream delivers its first bytes of silence.
    const QDeadlineTimer deadline(5000);
    // Bytes read while waiting only prove the stream runs and are dropped after the loop, so the
    // recording starts after the connection; with nothing in 5 s, the result is just whether parec
    // still runs.
    while (bytes_.isEmpty() && !deadline.hasExpired()) {
        recorder_.waitForReadyRead(50);
        bytes_ += recorder_.readAllStandardOutput();
    }
    bytes_.clear();
    return recorder_.state() == QProcess::Running;
}

std::vector<float> MonitorRecorder::snapshot()
{
    bytes_ += recorder_.readAllStandardOutput();
    return to_mono();
}

std::vector<float> MonitorRecorder::stop()
{
    bytes_ += recorder_.readAllStandardOutput();
    recorder_.terminate();
    recorder_.waitForFinished(3000);
    bytes_ += recorder_.readAllStandardOutput();
    return to_mono();
}

std::vector<float> MonitorRecorder::to_mono() const
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes_.constData());
    // Each frame is four bytes, left then right, each a little-endian signed 16-bit sample; a
    // trailing partial frame is ignored.
    const std::size_t frames = static_cast<std::size_t>(bytes_.size()) / 4;
    std::vector<float> mono(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto left = static_cast<int16_t>(data[4 * i] | (data[4 * i + 1] << 8));
        const auto right = static_cast<int16_t>(data[4 * i + 2] | (data[4 * i + 3] << 8));
        // Dividing the sum by 65536 averages the channels into -1..1: two samples of -32768 give
        // -1.
        mono[i] = (static_cast<float>(left) + static_cast<float>(right)) / 65536.0f;
    }
    return mono;
}

double tone_amplitude(const std::vector<float> &samples, int rate, double frequency, std::size_t begin,
                      std::size_t end)
{
    // Ranges are clipped to the samples; an empty range or a non-positive rate gives 0.
    end = std::min(end, samples.size());
    if (begin >= end || rate <= 0)
        return 0.0;
    // Goertzel recurrence s[n] = x[n] + 2cos(2πf/rate)·s[n-1] − s[n-2]; after the loop previous
    // and before_previous hold the last two states.
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
    double previous = 0.0, before_previous = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
        const double current = samples[i] + coefficient * previous - before_previous;
        before_previous = previous;
        previous = current;
    }
    const double power =
        previous * previous + before_previous * before_previous - coefficient * previous * before_previous;
    // Scaling by 2/N turns the bin's magnitude into a sine amplitude, about 1 for a full-scale
    // sine at that frequency.
    return 2.0 * std::sqrt(std::max(0.0, power)) / static_cast<double>(end - begin);
}

double rms(const std::vector<float> &samples, std::size_t begin, std::size_t end)
{
    end = std::min(end, samples.size());
    if (begin >= end)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(end - begin));
}

std::size_t first_sound(const std::vector<float> &samples, float threshold)
{
    const auto it = std::find_if(samples.begin(), samples.end(),
                                 [threshold](float s) { return std::abs(s) > threshold; });
    return static_cast<std::size_t>(it - samples.begin());
}

std::vector<Span> silent_gaps(const std::vector<float> &samples, float threshold, std::size_t min_length)
{
    std::vector<Span> gaps;
    const std::size_t first = first_sound(samples, threshold);
    std::size_t last = samples.size();
    // Trailing quiet samples are trimmed, so a quiet run reaching the end is never a gap; with
    // nothing loud, first equals size and no run is found.
    while (last > first && std::abs(samples[last - 1]) <= threshold)
        --last;
    std::size_t run_start = first;
    bool in_run = false;
    for (std::size_t i = first; i < last; ++i) {
        const bool quiet = std::abs(samples[i]) <= threshold;
        if (quiet && !in_run) {
            run_start = i;
            in_run = true;
        } else if (!quiet && in_run) {
            in_run = false;
            // Ends are exclusive: quiet samples 10..17 before a loud 18 give {10, 18}, length 8,
            // which meets the default minimum of 8.
            if (i - run_start >= min_length)
                gaps.push_back({run_start, i});
        }
    }
    return gaps;
}

double tone_hz(const std::vector<float> &samples, std::size_t begin, std::size_t end)
{
    end = std::min(end, samples.size());
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = std::max<std::size_t>(begin, 1); i < end; ++i) {
        // Only rising crossings count: the previous sample negative, this one at or above zero.
        if (samples[i - 1] >= 0 || samples[i] < 0)
            continue;
        // Linear interpolation places the crossing between samples: -0.2 then 0.6 gives (i-1) +
        // 0.2/0.8 = i-0.75.
        const double at = double(i - 1) + double(-samples[i - 1]) / double(samples[i] - samples[i - 1]);
        if (first < 0)
            first = at;
        last = at;
        ++crossings;
    }
    // The span between the first and last crossing holds crossings-1 periods: 11 crossings 100
    // samples apart at 44100 Hz give 10·44100/100 = 4410 Hz.
    return crossings >= 2 ? double(crossings - 1) * MonitorRecorder::RATE / (last - first) : 0.0;
}

JoinSilence join_silence(const std::vector<float> &samples, double first_hz, double second_hz)
{
    constexpr std::size_t WINDOW = MonitorRecorder::RATE / 100;
    const auto near = [](double hz, double tone) { return std::abs(hz - tone) < 0.05 * tone; };
    JoinSilence silence;
    for (const Span &run : silent_gaps(samples, 0.01f, 1)) {
        const double before = tone_hz(samples, run.begin >= WINDOW ? run.begin - WINDOW : 0, run.begin);
        const double after = tone_hz(samples, run.end, run.end + WINDOW);
        // Within 5% of the first tone before and the second after marks the join; any other run
        // counts as elsewhere, and each keeps its longest length.
        if (near(before, first_hz) && near(after, second_hz))
            silence.at_join = std::max(silence.at_join, run.length());
        else
            silence.elsewhere = std::max(silence.elsewhere, run.length());
    }
    return silence;
}

} // namespace vellora::test
