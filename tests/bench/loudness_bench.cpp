// The loudness scan: files per second on 1 and on 2 threads over the same files, and the
// integrated loudness of each container next to ffmpeg's EBU R128 filter.
//   vellora_bench_loudness [FILES] [SECONDS] [RUNS]     (200 files of 10 s, 3 runs by default)
// Each run scans on 1 and then on 2 threads; the medians are printed with the load average before
// and after, since a busy machine shows in the wall times and not in the CPU times.
#include "audio/loudness.h"
#include "support/tone_files.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// Noise shaped a little by a level that changes every second, so that every file differs.
bool write_programme(const QString &path, double seconds, unsigned seed)
{
    // Writes 44.1 kHz stereo 16-bit FLAC: for each whole second one gain is drawn from 0.2 to 1.0,
    // and every sample of that second is Gaussian noise (deviation 0.1) times the gain, clamped to
    // ±1. The same seed always writes the same samples, and different seeds give different files.
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    std::uniform_real_distribution<float> level(0.2f, 1.0f);
    // One second of interleaved stereo is 44100 frames × 2 channels = 88200 floats.
    // sf_writef_float counts frames, so it is passed 44100 rather than the block's size.
    std::vector<float> block(44100 * 2);
    // Only whole seconds are written: a request for 2.5 s gives a 2 s file.
    for (int second = 0; second < int(seconds); ++second) {
        const float gain = level(random);
        for (float &sample : block)
            sample = std::clamp(noise(random) * gain, -1.0f, 1.0f);
        sf_writef_float(file, block.data(), 44100);
    }
    return sf_close(file) == 0;
}

// User plus system time of the whole process, summed over all its threads, so a scan on 2 threads
// counts the work of both.
double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Times one scan_loudness call on the wall clock and, when asked, in process CPU time.
double scan_seconds(const std::vector<LoudnessItem> &items, int threads, double *cpu = nullptr)
{
    const double cpu_before = cpu_seconds();
    QElapsedTimer clock;
    clock.start();
    LoudnessScanOptions options;
    options.threads = threads;
    const std::vector<LoudnessResult> results = scan_loudness(items, options);
    // Both clocks are read before the failures are printed, so printing is not counted in the
    // times.
    const double elapsed = double(clock.nsecsElapsed()) / 1e9;
    if (cpu)
        *cpu = cpu_seconds() - cpu_before;
    for (const LoudnessResult &result : results)
        if (!result.measured())
            std::fprintf(stderr, "not measured: %s\n", qPrintable(result.message));
    return elapsed;
}

// Runs ffmpeg's ebur128 filter with the output thrown away and reads its stderr log. It returns
// nothing when ffmpeg cannot run or prints no integrated value.
std::optional<double> ffmpeg_loudness(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, {u"-nostdin"_s, u"-hide_banner"_s, u"-nostats"_s, u"-i"_s, path, u"-af"_s,
                               u"ebur128=peak=true"_s, u"-f"_s, u"null"_s, u"-"_s});
    ffmpeg.waitForFinished(60000);
    const QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
    // Only the text from the last "Summary:" is searched, so the match is the final integrated
    // value and not one of the running "I:" values printed earlier.
    const QRegularExpressionMatch match =
        QRegularExpression(uR"(I:\s+(-?[\d.]+) LUFS)"_s).match(log.mid(log.lastIndexOf(u"Summary:"_s)));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble();
}

// Encodes one 8 s source (seed 7) into each container with ffmpeg, then measures every encoded
// file both with scan_loudness and with ffmpeg and prints the difference in LU.
void against_ffmpeg(const QTemporaryDir &dir)
{
    const QString source = dir.filePath(u"source.flac"_s);
    write_programme(source, 8, 7);
    const std::pair<const char *, QStringList> containers[] = {
        {"wav", {u"-c:a"_s, u"pcm_s16le"_s}},
        {"aiff", {u"-c:a"_s, u"pcm_s16be"_s}},
        {"flac", {u"-c:a"_s, u"flac"_s}},
        {"mp3", {u"-c:a"_s, u"libmp3lame"_s, u"-b:a"_s, u"192k"_s}},
        {"ogg", {u"-c:a"_s, u"libvorbis"_s}},
        {"opus", {u"-c:a"_s, u"libopus"_s, u"-b:a"_s, u"160k"_s}},
        {"m4a", {u"-c:a"_s, u"aac"_s}},
        {"alac.m4a", {u"-c:a"_s, u"alac"_s}},
        {"wma", {u"-c:a"_s, u"wmav2"_s, u"-b:a"_s, u"192k"_s}},
    };
    std::printf("Integrated loudness against ffmpeg's ebur128 filter (LUFS; ffmpeg prints one decimal):\n");
    for (const auto &[extension, options] : containers) {
        const QString path = dir.filePath(u"c."_s + QString::fromLatin1(extension));
        QProcess::execute(u"ffmpeg"_s,
                          QStringList{u"-nostdin"_s, u"-loglevel"_s, u"error"_s, u"-y"_s, u"-i"_s, source} +
                              options + QStringList{path});
        const std::vector<LoudnessResult> ours = scan_loudness({{path, 0, -1, {}}});
        const std::optional<double> theirs = ffmpeg_loudness(path);
        // If either side fails, our message is printed; it is empty when only ffmpeg failed.
        if (!ours.front().measured() || !theirs) {
            std::printf("  %-9s not measured: %s\n", extension, qPrintable(ours.front().message));
            continue;
        }
        std::printf("  %-9s ours %7.2f  ffmpeg %6.1f  difference %+.2f LU\n", extension,
                    ours.front().loudness_lufs, *theirs, ours.front().loudness_lufs - *theirs);
    }
}

// The 1-, 5- and 15-minute averages are the first three fields; "?" is returned when the file
// cannot be read.
QString load_average()
{
    QFile file(u"/proc/loadavg"_s);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2) : u"?"_s;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // For an even count this is the mean of the two middle values: {3, 1, 4, 2} sorts to 1, 2, 3,
    // 4 and gives 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A value that does not parse reads as 0 and is raised to 1.
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const double seconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 10.0;
    QTemporaryDir dir;
    std::vector<LoudnessItem> items;
    for (int i = 0; i < files; ++i) {
        const QString path = dir.filePath(u"track%1.flac"_s.arg(i, 3, 10, QChar(u'0')));
        if (!write_programme(path, seconds, unsigned(i))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        // i / 12 puts twelve files in each album: files 0–11 go to album0 and 12–23 to album1.
        items.push_back({path, 0, -1, u"album%1"_s.arg(i / 12)});
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    // Once to bring the files into the page cache.
    scan_seconds(items, 2);
    // CPU time beside the wall time: on a machine shared with other work the wall times say how
    // much of two cores the scan got, the CPU times how much work it did.
    std::printf("Scan of %d FLAC files of %.0f s (%.0f min of stereo audio), %d run(s); load average %s\n",
                files, seconds, files * seconds / 60, runs, qPrintable(load_average()));
    std::vector<double> wall_one, wall_two, cpu_ones, cpu_twos, speed_ups;
    for (int run = 0; run < runs; ++run) {
        double cpu_one = 0, cpu_two = 0;
        // Within a run, the 1-thread and 2-thread scans come one right after the other, so both
        // meet roughly the same load. For example, 20 s and 11 s give a speed-up of 1.82x.
        const double one = scan_seconds(items, 1, &cpu_one);
        const double two = scan_seconds(items, 2, &cpu_two);
        std::printf(
            "  run %d: 1 thread %6.2f s (CPU %6.2f s), 2 threads %6.2f s (CPU %6.2f s), speed-up %.2fx\n",
            run + 1, one, cpu_one, two, cpu_two, one / two);
        wall_one.push_back(one);
        wall_two.push_back(two);
        cpu_ones.push_back(cpu_one);
        cpu_twos.push_back(cpu_two);
        speed_ups.push_back(one / two);
    }
    // The ratio of the median times can differ from the median of the per-run ratios, so both are
    // printed.
    const double one = median(wall_one), two = median(wall_two);
    std::printf("Medians:\n");
    std::printf("  1 thread : %6.2f s  %6.1f files/s  CPU %6.2f s\n", one, files / one, median(cpu_ones));
    std::printf(
        "  2 threads: %6.2f s  %6.1f files/s  CPU %6.2f s  speed-up %.2fx (median of the runs' %.2fx)\n", two,
        files / two, median(cpu_twos), one / two, median(speed_ups));
    std::printf("Load average after: %s\n", qPrintable(load_average()));
    // This comes after every timed scan, so ffmpeg's encoding does not load the machine while the
    // scans are timed.
    against_ffmpeg(dir);
    return 0;
}
