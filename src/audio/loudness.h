#pragma once
// Loudness measurement (EBU R128 through libebur128) and the ReplayGain values derived from it:
// per track the integrated loudness, the true peak and the loudness range; per album the loudness of
// all its tracks gated together and the highest peak. Files are decoded with libsndfile where it
// can, otherwise with the platform's media decoder, and measured on a pool of threads, one file per
// task. A CUE image is decoded once and each of its tracks measured on its own range.

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

// The loudness that a gain of 0 dB stands for.
inline constexpr double REPLAYGAIN_REFERENCE_LUFS = -18.0;

// One thing to measure: a whole file, or the range [start_ms, end_ms) of it (end_ms < 0: to its end).
// Items of one album share an album key (empty: no album value).
struct LoudnessItem
{
    QString path;
    qint64 start_ms = 0;
    qint64 end_ms = -1;
    QString album_key;
};

struct LoudnessResult
{
    enum class Status { Measured, Silent, Failed, Cancelled };

    LoudnessItem item;
    Status status = Status::Cancelled;
    QString message; // Silent, Failed: what the report says
    double loudness_lufs = 0.0;
    double true_peak = 0.0; // linear, 1.0 = full scale
    double range_lu = 0.0;
    double track_gain_db = 0.0;
    // Set once every item of the album has been measured and at least one was not silent.
    std::optional<double> album_loudness_lufs;
    std::optional<double> album_gain_db;
    std::optional<double> album_peak;

    bool measured() const { return status == Status::Measured; }
};

// What a running scan tells the thread that started it: items done, of how many, and the file
// being read. Returning false cancels it.
using LoudnessProgress = std::function<bool(qsizetype done, qsizetype count, const QString &current)>;

struct LoudnessScanOptions
{
    int threads = 0; // 0: one per processor
    LoudnessProgress progress;
    std::chrono::milliseconds interval{100};
};

// Measures the items, one task per file (the items of one file share one decode), and fills in the
// album values. Cancelling stops the files being read within a fraction of a second and keeps what
// finished; the rest come back as Cancelled, in the order given.
std::vector<LoudnessResult> scan_loudness(const std::vector<LoudnessItem> &items,
                                          const LoudnessScanOptions &options = {});

// Decoded audio as interleaved floats, handed over piece by piece. `format` comes first, once.
struct PcmSink
{
    std::function<void(int sample_rate, int channels)> format;
    std::function<void(const float *frames, qint64 count)> frames;
    // Polled between pieces: true stops the decode (it then throws LoudnessCancelled).
    std::function<bool()> cancelled;
};

// Decodes a whole file into `sink`: libsndfile first, the media decoder for what it cannot read.
// Throws UserError with a message for the user when neither can.
void decode_pcm(const QString &path, const PcmSink &sink);

// The platform's media decoder alone (GStreamer off Windows).
void decode_pcm_with_media_decoder(const QString &path, const PcmSink &sink);

struct LoudnessCancelled
{
};

struct Track;

// The item that measures a track: its file, or its range of the image for a CUE track; albums are
// told apart by album artist and album, else by folder.
LoudnessItem loudness_item(const Track &track);

// "-6.02 dB" and "0.988553": the text forms of the stored fields.
QString replaygain_gain_text(double gain_db);
QString replaygain_peak_text(double peak);
// The gain a text of the stored form gives ("-6.02 dB", "+1.5 dB", "-3"); nullopt when it is not a
// finite number.
std::optional<double> parse_replaygain_number(const QString &text);

} // namespace vellora
