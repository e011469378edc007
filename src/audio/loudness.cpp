/*
 * Measures loudness for the scan. Items are grouped by file path, and each file is decoded once by
 * decode_pcm into a PcmSink whose callbacks feed each item's libebur128 state only the frames
 * inside its range. run_in_parallel runs one such task per file. measure_file writes each item's
 * result and keeps its state for Measured and Silent items; after all tasks end, fill_album_values
 * gates the kept states of each album key together. Results and states are indexed like the input
 * items, and each index belongs to one file, so tasks never write the same slot.
 */
#include "audio/loudness.h"
#include "audio/sound_file.h"

#include "core/errors.h"
#include "core/parallel.h"
#include "core/track.h"

#include <QFileInfo>

#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Frames per libsndfile read; the buffer holds this many frames times the channel count, as
// interleaved floats.
constexpr qint64 READ_FRAMES = 8192;

struct StateDeleter
{
    // ebur128_destroy takes the address of the pointer, so the address of this local copy is
    // passed.
    void operator()(ebur128_state *state) const noexcept { ebur128_destroy(&state); }
};
using LoudnessState = std::unique_ptr<ebur128_state, StateDeleter>;

// Every block is kept (not a histogram of 0.1 LU steps), so that the loudness is exact.
constexpr int MEASURE_MODE = EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK;

// Builds the state for one item. It throws UserError from inside the decode's format callback when
// libebur128 refuses the rate or channel count.
LoudnessState make_state(int sample_rate, int channels)
{
    ebur128_state *state =
        ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(sample_rate), MEASURE_MODE);
    if (!state)
        throw UserError(u"Cannot measure audio of %1 channels at %2 Hz"_s.arg(channels).arg(sample_rate));
    // Six channels are L, R, C, LFE, Ls, Rs: the low-frequency channel does not count.
    if (channels == 6) {
        // Channel 3 (LFE) is left out, and 4 and 5 are marked as surrounds so they get the
        // surround weighting instead of counting as plain channels.
        ebur128_set_channel(state, 3, EBUR128_UNUSED);
        ebur128_set_channel(state, 4, EBUR128_LEFT_SURROUND);
        ebur128_set_channel(state, 5, EBUR128_RIGHT_SURROUND);
    }
    return LoudnessState(state);
}

// One range of a file being measured as it is decoded.
struct Segment
{
    // Which result and state slot this segment fills.
    qsizetype index = 0; // into the scan's items
    qint64 start_ms = 0;
    // From the item, in milliseconds; turned into frames only once the format callback gives the
    // rate.
    qint64 end_ms = -1;
    qint64 start_frame = 0;
    qint64 end_frame = -1; // -1: to the end
    LoudnessState state;
};

// Hands the libsndfile stream to the sink in READ_FRAMES pieces, checking cancellation before each
// read; a read of zero or an error ends the decode just like the end of the file.
void sndfile_decode(SNDFILE *file, const SF_INFO &info, const PcmSink &sink)
{
    sink.format(info.samplerate, info.channels);
    std::vector<float> buffer(static_cast<std::size_t>(READ_FRAMES * info.channels));
    for (;;) {
        if (sink.cancelled && sink.cancelled())
            throw LoudnessCancelled{};
        const sf_count_t got = sf_readf_float(file, buffer.data(), READ_FRAMES);
        if (got <= 0)
            break;
        sink.frames(buffer.data(), got);
    }
}

// Measures every item of one file with one decode.
void measure_file(const std::vector<LoudnessItem> &items, const std::vector<qsizetype> &indexes,
                  std::vector<LoudnessResult> &results, std::vector<LoudnessState> &states,
                  const std::atomic<bool> &cancel)
{
    std::vector<Segment> segments;
    for (qsizetype index : indexes)
        segments.push_back(
            {index, items[std::size_t(index)].start_ms, items[std::size_t(index)].end_ms, 0, -1, {}});
    int channels = 0;
    qint64 position = 0;
    PcmSink sink;
    // The rate is known only here, so each segment's millisecond range becomes frames now; e.g.
    // start_ms 90000 at 44100 Hz gives start_frame 3969000.
    sink.format = [&](int sample_rate, int channel_count) {
        channels = channel_count;
        for (Segment &segment : segments) {
            segment.state = make_state(sample_rate, channel_count);
            segment.start_frame = segment.start_ms * sample_rate / 1000;
            segment.end_frame = segment.end_ms < 0 ? -1 : segment.end_ms * sample_rate / 1000;
        }
    };
    // Clips the piece [position, position + count) to each segment. For example, position 0, count
    // 8192 and start_frame 5000 add 3192 frames taken from 5000 × channels floats into the buffer.
    // A segment not yet reached, or already past its end, gets nothing.
    sink.frames = [&](const float *frames, qint64 count) {
        const qint64 end = position + count;
        for (Segment &segment : segments) {
            const qint64 from = std::max(position, segment.start_frame);
            const qint64 to = segment.end_frame < 0 ? end : std::min(end, segment.end_frame);
            if (to > from)
                ebur128_add_frames_float(segment.state.get(), frames + (from - position) * channels,
                                         static_cast<std::size_t>(to - from));
        }
        // Position counts frames of the whole file, whatever segment they fell in.
        position = end;
    };
    // Polled by either decoder between pieces; the flag is set by scan_loudness's progress
    // callback.
    sink.cancelled = [&] { return cancel.load(std::memory_order_relaxed); };

    // All indexes of a task share one path, so the first names the file.
    const QString &path = items[std::size_t(indexes.front())].path;
    try {
        decode_pcm(path, sink);
    } catch (const LoudnessCancelled &) {
        // Results stay at their default Cancelled status, and no state is kept for the album
        // values.
        return;
    } catch (const std::exception &error) {
        // One failed decode fails every item of the file with the same message.
        const QString message = error_message(error);
        for (const Segment &segment : segments) {
            LoudnessResult &result = results[std::size_t(segment.index)];
            result.status = LoudnessResult::Status::Failed;
            result.message = message;
        }
        return;
    }
    for (Segment &segment : segments) {
        LoudnessResult &result = results[std::size_t(segment.index)];
        // A null state means the format callback never ran; a start at or past the decoded length
        // means the range received no frames.
        if (!segment.state || position <= segment.start_frame) {
            result.status = LoudnessResult::Status::Failed;
            result.message = u"No audio in this range"_s;
            continue;
        }
        ebur128_state *state = segment.state.get();
        double loudness = -HUGE_VAL;
        ebur128_loudness_global(state, &loudness);
        // Integrated loudness is not finite when no block passed the gate; the state is still kept
        // so the album gating can take it in.
        if (!std::isfinite(loudness)) {
            result.status = LoudnessResult::Status::Silent;
            result.message = u"Silent: there is no loudness to measure"_s;
            states[std::size_t(segment.index)] = std::move(segment.state);
            continue;
        }
        double peak = 0.0;
        // The true peak is the highest over all channels; a channel the library reports an error
        // for is left out.
        for (int channel = 0; channel < channels; ++channel) {
            double channel_peak = 0.0;
            if (ebur128_true_peak(state, static_cast<unsigned>(channel), &channel_peak) == EBUR128_SUCCESS)
                peak = std::max(peak, channel_peak);
        }
        double range = 0.0;
        // A loudness range that fails or is not finite is stored as 0.
        if (ebur128_loudness_range(state, &range) != EBUR128_SUCCESS || !std::isfinite(range))
            range = 0.0;
        result.status = LoudnessResult::Status::Measured;
        result.loudness_lufs = loudness;
        result.true_peak = peak;
        result.range_lu = range;
        // e.g. a loudness of -12 LUFS gives -18 - (-12) = -6 dB.
        result.track_gain_db = REPLAYGAIN_REFERENCE_LUFS - loudness;
        states[std::size_t(segment.index)] = std::move(segment.state);
    }
}

// Album values per key. Any Cancelled member leaves the whole album without them. Failed members
// neither contribute nor receive values. Silent members add their blocks but no peak.
void fill_album_values(std::vector<LoudnessResult> &results, std::vector<LoudnessState> &states)
{
    std::map<QString, std::vector<qsizetype>> albums;
    for (qsizetype i = 0; i < qsizetype(results.size()); ++i)
        if (!results[std::size_t(i)].item.album_key.isEmpty())
            albums[results[std::size_t(i)].item.album_key].push_back(i);
    for (const auto &[key, members] : albums) {
        std::vector<ebur128_state *> gathered;
        double peak = 0.0;
        bool complete = true;
        for (qsizetype i : members) {
            const LoudnessResult &result = results[std::size_t(i)];
            if (result.status == LoudnessResult::Status::Cancelled) {
                complete = false;
                break;
            }
            if (result.measured()) {
                gathered.push_back(states[std::size_t(i)].get());
                peak = std::max(peak, result.true_peak);
            } else if (result.status == LoudnessResult::Status::Silent) {
                gathered.push_back(states[std::size_t(i)].get());
            }
        }
        // Nothing gathered means every member failed.
        if (!complete || gathered.empty())
            continue;
        double loudness = -HUGE_VAL;
        // Gating all the states together gives the loudness of the pooled blocks, not an average
        // of the track loudnesses; it is not finite when every gathered member was silent.
        if (ebur128_loudness_global_multiple(gathered.data(), gathered.size(), &loudness) !=
                EBUR128_SUCCESS ||
            !std::isfinite(loudness))
            continue;
        for (qsizetype i : members) {
            LoudnessResult &result = results[std::size_t(i)];
            if (result.status == LoudnessResult::Status::Failed)
                continue;
            result.album_loudness_lufs = loudness;
            result.album_gain_db = REPLAYGAIN_REFERENCE_LUFS - loudness;
            result.album_peak = peak;
        }
    }
}

} // namespace

// A file libsndfile cannot open, or one reporting no channels or no rate, goes to the media
// decoder.
void decode_pcm(const QString &path, const PcmSink &sink)
{
    SF_INFO info{};
#ifdef Q_OS_WIN
    // On Windows the UTF-16 path is opened directly with the wide-character call; elsewhere it is
    // encoded with Qt's file-name encoding.
    SoundFile file(sf_wchar_open(reinterpret_cast<const wchar_t *>(path.utf16()), SFM_READ, &info));
#else
    SoundFile file(sf_open(QFile::encodeName(path).constData(), SFM_READ, &info));
#endif
    if (file && info.channels > 0 && info.samplerate > 0) {
        sndfile_decode(file.get(), info, sink);
        return;
    }
    // Drops the libsndfile handle before the other decoder reads the same path.
    file.reset();
    decode_pcm_with_media_decoder(path, sink);
}

std::vector<LoudnessResult> scan_loudness(const std::vector<LoudnessItem> &items,
                                          const LoudnessScanOptions &options)
{
    std::vector<LoudnessResult> results(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        results[i].item = items[i];
    std::vector<LoudnessState> states(items.size());

    // One task per file, in the order the files first appear.
    std::vector<std::vector<qsizetype>> files;
    std::map<QString, std::size_t> file_of_path;
    // e.g. items [a#1, b, a#2] give files [[0, 2], [1]], so image a is decoded once for both of
    // its tracks.
    for (qsizetype i = 0; i < qsizetype(items.size()); ++i) {
        const auto [at, added] = file_of_path.try_emplace(items[std::size_t(i)].path, files.size());
        if (added)
            files.emplace_back();
        files[at->second].push_back(i);
    }

    std::atomic<bool> cancel{false};
    // Guards `current`, which workers write and the progress callback reads.
    std::mutex current_lock;
    QString current;
    const auto work = [&](qsizetype file) {
        const std::vector<qsizetype> &indexes = files[std::size_t(file)];
        {
            const std::lock_guard lock(current_lock);
            current = QFileInfo(items[std::size_t(indexes.front())].path).fileName();
        }
        measure_file(items, indexes, results, states, cancel);
    };
    BatchProgress progress;
    if (options.progress) {
        progress = [&](qsizetype done, qsizetype count) {
            QString name;
            {
                const std::lock_guard lock(current_lock);
                name = current;
            }
            if (options.progress(done, count, name))
                return true;
            // The flag is polled by every running decode; a task that starts after this returns at
            // its decode's first poll.
            cancel = true;
            return false;
        };
    }
    run_in_parallel(qsizetype(files.size()), work, progress, options.interval, options.threads);
    // The closing report, count of count with no file name, is sent only when the scan was not
    // cancelled.
    if (options.progress && !cancel)
        options.progress(qsizetype(files.size()), qsizetype(files.size()), QString());
    // Runs only after all tasks, since album gating needs the states of every member.
    fill_album_values(results, states);
    return results;
}

LoudnessItem loudness_item(const Track &track)
{
    LoudnessItem item;
    item.path = track.path;
    if (track.is_cue_track()) {
        item.start_ms = track.cue_start_ms;
        // An end that is not after the start measures to the end of the image.
        item.end_ms = track.cue_end_ms > track.cue_start_ms ? track.cue_end_ms : -1;
    }
    const QString album_artist = track.tag_value(u"albumartist"_s).toString().trimmed();
    const QString album = track.album.trimmed();
    // The separator keeps artist "A" with album "BC" apart from "AB" with "C". Without an album,
    // the tracks of one folder form one album, so every item gets a non-empty key.
    if (!album.isEmpty())
        item.album_key = u"album\x1f"_s + album_artist + u'\x1f' + album;
    else
        item.album_key = u"folder\x1f"_s + QFileInfo(track.path).absolutePath();
    return item;
}

QString replaygain_gain_text(double gain_db)
{
    // Never "-0.00 dB".
    const double rounded = std::round(gain_db * 100.0) / 100.0;
    // -0.004 rounds to -0.0, which compares equal to 0.0, so plain 0.0 is printed as "0.00 dB".
    return u"%1 dB"_s.arg(rounded == 0.0 ? 0.0 : rounded, 0, 'f', 2);
}

QString replaygain_peak_text(double peak)
{
    return QString::number(peak, 'f', 6);
}

std::optional<double> parse_replaygain_number(const QString &text)
{
    QString number = text.trimmed();
    // e.g. " +1.5 dB " becomes "+1.5 " then "+1.5" then "1.5", giving 1.5.
    if (number.endsWith(u"db"_s, Qt::CaseInsensitive))
        number.chop(2);
    number = number.trimmed();
    if (number.startsWith(u'+'))
        number.remove(0, 1);
    bool ok = false;
    const double value = number.toDouble(&ok);
    // Rejects text that is not a number, and also infinities and NaN.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace vellora
