// Decoding for the loudness scan of what libsndfile cannot read (MP4/AAC, ALAC, WMA, ...), through
// GStreamer's own decoders, the ones the shared player plays these files with.
#include "audio/loudness.h"

#include "core/errors.h"

#include <QDir>
#include <QUrl>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <memory>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// One deleter for each GStreamer kind, each with its matching unref, so the handles below are
// released on every return or throw.
struct Unref
{
    void operator()(GstElement *element) const noexcept { gst_object_unref(element); }
    void operator()(GstBus *bus) const noexcept { gst_object_unref(bus); }
    void operator()(GstSample *sample) const noexcept { gst_sample_unref(sample); }
    void operator()(GstMessage *message) const noexcept { gst_message_unref(message); }
};

// Pipeline state back to NULL before the pipeline is dropped.
struct Stopper
{
    // Not owned; the pipeline's unique_ptr releases it.
    GstElement *pipeline;
    // Declared after the pipeline's unique_ptr, so it is destroyed first: the pipeline is always
    // set to NULL before its last reference goes, also when a throw leaves the loop.
    ~Stopper() { gst_element_set_state(pipeline, GST_STATE_NULL); }
};

// Takes the first error message waiting on the bus. It returns an empty text when there is none,
// so callers can tell a failure from a mere timeout.
QString bus_error(GstBus *bus)
{
    std::unique_ptr<GstMessage, Unref> message(gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR));
    if (!message)
        return {};
    GError *error = nullptr;
    gst_message_parse_error(message.get(), &error, nullptr);
    const QString text = error ? QString::fromUtf8(error->message) : u"unknown error"_s;
    if (error)
        g_error_free(error);
    return text;
}

} // namespace

// Builds uridecodebin, then audioconvert, then appsink. sync=false lets the sink take buffers as
// fast as they decode, not at playback speed, and max-buffers bounds what queues up unread.
void decode_pcm_with_media_decoder(const QString &path, const PcmSink &sink)
{
    const QString name = QDir::toNativeSeparators(path);
    if (!gst_init_check(nullptr, nullptr, nullptr))
        throw UserError(u"Cannot decode %1: the media decoder is not available"_s.arg(name));
    GError *parse_error = nullptr;
    std::unique_ptr<GstElement, Unref> pipeline(gst_parse_launch(
        "uridecodebin name=source ! audioconvert ! appsink name=sink sync=false max-buffers=8",
        &parse_error));
    // An error reported with a pipeline still returned is treated as a failure as well.
    if (parse_error) {
        g_error_free(parse_error);
        pipeline.reset();
    }
    if (!pipeline)
        throw UserError(u"Cannot decode %1: the media decoder is not available"_s.arg(name));
    {
        std::unique_ptr<GstElement, Unref> source(gst_bin_get_by_name(GST_BIN(pipeline.get()), "source"));
        // The local path becomes an encoded file URI for uridecodebin.
        const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
        g_object_set(source.get(), "uri", uri.constData(), nullptr);
    }
    std::unique_ptr<GstElement, Unref> appsink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"));
    {
        // Interleaved little-endian floats match what PcmSink expects; audioconvert converts from
        // whatever the decoder gives.
        GstCaps *caps = gst_caps_from_string("audio/x-raw,format=F32LE,layout=interleaved");
        gst_app_sink_set_caps(GST_APP_SINK(appsink.get()), caps);
        gst_caps_unref(caps);
    }
    std::unique_ptr<GstBus, Unref> bus(gst_element_get_bus(pipeline.get()));
    const Stopper stopper{pipeline.get()};
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        const QString reason = bus_error(bus.get());
        throw UserError(
            u"Cannot decode %1: %2"_s.arg(name, reason.isEmpty() ? u"not a readable audio file"_s : reason));
    }

    bool format_known = false;
    int channels = 0;
    // Cancellation is checked before each pull, and a pull waits at most 100 ms, so a cancel takes
    // effect within about that long.
    for (;;) {
        if (sink.cancelled && sink.cancelled())
            throw LoudnessCancelled{};
        std::unique_ptr<GstSample, Unref> sample(
            gst_app_sink_try_pull_sample(GST_APP_SINK(appsink.get()), 100 * GST_MSECOND));
        // No sample: a bus error throws, end of stream ends the loop, and otherwise the pull only
        // timed out and is tried again.
        if (!sample) {
            const QString reason = bus_error(bus.get());
            if (!reason.isEmpty())
                throw UserError(u"Cannot decode %1: %2"_s.arg(name, reason));
            if (gst_app_sink_is_eos(GST_APP_SINK(appsink.get())))
                break;
            continue;
        }
        // The rate and channel count are read from the first sample's caps only; the channel count
        // stays for the frame count of every later buffer.
        if (!format_known) {
            GstCaps *caps = gst_sample_get_caps(sample.get());
            const GstStructure *structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
            int rate = 0;
            if (!structure || !gst_structure_get_int(structure, "rate", &rate) ||
                !gst_structure_get_int(structure, "channels", &channels) || rate <= 0 || channels <= 0)
                throw UserError(u"Cannot decode %1: the decoder gives no audio format"_s.arg(name));
            sink.format(rate, channels);
            format_known = true;
        }
        GstBuffer *buffer = gst_sample_get_buffer(sample.get());
        GstMapInfo map;
        // A buffer that cannot be mapped for reading is skipped.
        if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ))
            continue;
        // Frames are bytes divided by 4 × channels; e.g. 16384 bytes of stereo give 2048 frames.
        const auto frames =
            static_cast<qint64>(map.size / (sizeof(float) * static_cast<std::size_t>(channels)));
        if (frames > 0)
            sink.frames(reinterpret_cast<const float *>(map.data), frames);
        gst_buffer_unmap(buffer, &map);
    }
    // The stream ended before any sample arrived.
    if (!format_known)
        throw UserError(u"Cannot decode %1: the file holds no audio"_s.arg(name));
}

} // namespace vellora
