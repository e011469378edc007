/*
 * Turns a libsndfile open of an audio file into an AudioProbe: the resolved path, rate, channels,
 * frame count, and the major format and subtype as names looked up in two code tables. The subtype
 * name then decides both the type samples are read in and the preferred stream type. probe_audio
 * stores both dtype strings through those same functions, so the strings agree with read_type()
 * and preferred_type(). Duration and the format line are derived from the stored fields.
 */
#include "audio/audio_probe.h"

#include "audio/exclusive_host.h"
#include "audio/output_texts.h"

#include <QFileInfo>

#include <sndfile.h>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// One row of a lookup table: a libsndfile format code and its name as shown to the user.
struct CodeName
{
    int code;
    const char *name;
};

// libsndfile's SF_FORMAT_ constants by name, without the prefix.
constexpr CodeName MAJOR_FORMATS[] = {
    {SF_FORMAT_WAV, "WAV"},   {SF_FORMAT_AIFF, "AIFF"}, {SF_FORMAT_AU, "AU"},
    {SF_FORMAT_RAW, "RAW"},   {SF_FORMAT_PAF, "PAF"},   {SF_FORMAT_SVX, "SVX"},
    {SF_FORMAT_NIST, "NIST"}, {SF_FORMAT_VOC, "VOC"},   {SF_FORMAT_IRCAM, "IRCAM"},
    {SF_FORMAT_W64, "W64"},   {SF_FORMAT_MAT4, "MAT4"}, {SF_FORMAT_MAT5, "MAT5"},
    {SF_FORMAT_PVF, "PVF"},   {SF_FORMAT_XI, "XI"},     {SF_FORMAT_HTK, "HTK"},
    {SF_FORMAT_SDS, "SDS"},   {SF_FORMAT_AVR, "AVR"},   {SF_FORMAT_WAVEX, "WAVEX"},
    {SF_FORMAT_SD2, "SD2"},   {SF_FORMAT_FLAC, "FLAC"}, {SF_FORMAT_CAF, "CAF"},
    {SF_FORMAT_WVE, "WVE"},   {SF_FORMAT_OGG, "OGG"},   {SF_FORMAT_MPC2K, "MPC2K"},
    {SF_FORMAT_RF64, "RF64"}, {SF_FORMAT_MPEG, "MPEG"},
};

// Subtype codes, the bits under SF_FORMAT_SUBMASK, by name without the SF_FORMAT_ prefix.
constexpr CodeName SUBTYPES[] = {
    {SF_FORMAT_PCM_S8, "PCM_S8"},
    {SF_FORMAT_PCM_16, "PCM_16"},
    {SF_FORMAT_PCM_24, "PCM_24"},
    {SF_FORMAT_PCM_32, "PCM_32"},
    {SF_FORMAT_PCM_U8, "PCM_U8"},
    {SF_FORMAT_FLOAT, "FLOAT"},
    {SF_FORMAT_DOUBLE, "DOUBLE"},
    {SF_FORMAT_ULAW, "ULAW"},
    {SF_FORMAT_ALAW, "ALAW"},
    {SF_FORMAT_IMA_ADPCM, "IMA_ADPCM"},
    {SF_FORMAT_MS_ADPCM, "MS_ADPCM"},
    {SF_FORMAT_GSM610, "GSM610"},
    {SF_FORMAT_VOX_ADPCM, "VOX_ADPCM"},
    {SF_FORMAT_NMS_ADPCM_16, "NMS_ADPCM_16"},
    {SF_FORMAT_NMS_ADPCM_24, "NMS_ADPCM_24"},
    {SF_FORMAT_NMS_ADPCM_32, "NMS_ADPCM_32"},
    {SF_FORMAT_G721_32, "G721_32"},
    {SF_FORMAT_G723_24, "G723_24"},
    {SF_FORMAT_G723_40, "G723_40"},
    {SF_FORMAT_DWVW_12, "DWVW_12"},
    {SF_FORMAT_DWVW_16, "DWVW_16"},
    {SF_FORMAT_DWVW_24, "DWVW_24"},
    {SF_FORMAT_DWVW_N, "DWVW_N"},
    {SF_FORMAT_DPCM_8, "DPCM_8"},
    {SF_FORMAT_DPCM_16, "DPCM_16"},
    {SF_FORMAT_VORBIS, "VORBIS"},
    {SF_FORMAT_OPUS, "OPUS"},
    {SF_FORMAT_ALAC_16, "ALAC_16"},
    {SF_FORMAT_ALAC_20, "ALAC_20"},
    {SF_FORMAT_ALAC_24, "ALAC_24"},
    {SF_FORMAT_ALAC_32, "ALAC_32"},
    {SF_FORMAT_MPEG_LAYER_I, "MPEG_LAYER_I"},
    {SF_FORMAT_MPEG_LAYER_II, "MPEG_LAYER_II"},
    {SF_FORMAT_MPEG_LAYER_III, "MPEG_LAYER_III"},
};

// Linear search that returns the first row whose code matches.
template <std::size_t N> QString name_of(const CodeName (&table)[N], int code)
{
    for (const CodeName &entry : table)
        if (entry.code == code)
            return QString::fromLatin1(entry.name);
    // A code in neither table is shown in lower-case hex without padding, so 4096 gives "0x1000".
    return u"0x%1"_s.arg(code, 0, 16);
}

} // namespace

QString khz_figure(qint64 sample_rate)
{
    // Six significant digits, so a rate needing more is rounded: 1234567 gives "1234.57".
    return QString::number(static_cast<double>(sample_rate) / 1000.0, 'g', 6);
}

ReadType read_type_for_subtype(const QString &subtype)
{
    // Upper-cased so that "pcm_24" matches as well as "PCM_24".
    const QString upper = subtype.toUpper();
    if (upper == u"PCM_16")
        return ReadType::Int16;
    // 24- and 32-bit PCM are both read through 32-bit integers; anything else, including
    // compressed subtypes and unknown hex names, is read as float.
    if (upper == u"PCM_24" || upper == u"PCM_32")
        return ReadType::Int32;
    return ReadType::Float32;
}

SampleType preferred_type_for_subtype(const QString &subtype)
{
    const QString upper = subtype.toUpper();
    if (upper == u"PCM_16")
        return SampleType::Int16;
    // PCM_24 is read as Int32 but prefers an Int24 stream, so read and stream types differ here.
    if (upper == u"PCM_24")
        return SampleType::Int24;
    if (upper == u"PCM_32")
        return SampleType::Int32;
    return SampleType::Float32;
}

qint64 AudioProbe::duration_ms() const
{
    // Integer division truncates: 100000 frames at 44100 Hz gives 2267 ms. A zero rate gives 0
    // instead of dividing by zero.
    return sample_rate > 0 ? frames * 1000 / sample_rate : 0;
}

QString AudioProbe::format_text(std::optional<SampleType> stream_type) const
{
    return khz_figure(sample_rate) + u" kHz / "_s +
           sample_type_bit_label(stream_type.value_or(preferred_type())) + u" / "_s +
           QString::number(channels) + u" ch"_s;
}

ReadType AudioProbe::read_type() const
{
    return read_type_for_subtype(subtype);
}

SampleType AudioProbe::preferred_type() const
{
    return preferred_type_for_subtype(subtype);
}

AudioProbe probe_audio(const QString &path)
{
    const QFileInfo file(path);
    // canonicalFilePath is empty when the file does not exist; the absolute path is used then, and
    // the open below fails on it.
    const QString resolved =
        file.canonicalFilePath().isEmpty() ? file.absoluteFilePath() : file.canonicalFilePath();
    SF_INFO info{};
    // Rejects a file libsndfile opened but reports with no rate or no channels. Only the SF_INFO
    // is kept; the returned file is not stored.
    if (!exclusive_host::open_sound_file(resolved, &info) || info.samplerate <= 0 || info.channels <= 0)
        throw ExclusivePlaybackError(output_text::cannot_decode());

    AudioProbe probe;
    probe.path = resolved;
    probe.sample_rate = info.samplerate;
    probe.channels = info.channels;
    // A negative frame count is stored as 0.
    probe.frames = std::max<sf_count_t>(info.frames, 0);
    // One format word holds both parts: the type mask gives the container and the sub mask the
    // encoding.
    probe.format = name_of(MAJOR_FORMATS, info.format & SF_FORMAT_TYPEMASK);
    probe.subtype = name_of(SUBTYPES, info.format & SF_FORMAT_SUBMASK);
    probe.read_dtype = read_type_name(probe.read_type());
    probe.stream_dtype = sample_type_name(probe.preferred_type());
    return probe;
}

} // namespace vellora
