#include "audio/media_backend.h"

#include "audio/handover_playback.h"
#include "audio/pipeline_playback.h"

#include <QByteArray>

#include <gst/gst.h>

namespace vellora {

namespace {

// Qt runs its players' pipelines on the system clock, so each audio sink keeps its own clock in
// step with it, by default by watching the skew between the two. Right after a flushing seek of
// a playing pipeline (a start inside a file, a seek), PulseAudio's sink now and then reads its own
// clock as a time hundreds of thousands of hours off; the skew correction takes that for drift,
// moves its calibration as far, and from then on every sample counts as late and is dropped. The
// player runs on, its position advances, and nothing is heard until the file ends.
//
// So our sinks do no slaving: the pipeline plays audio alone, there is nothing to keep in step
// with, and the sink still paces the stream by the room in its buffer.
gboolean unslave_audio_sink(GSignalInvocationHint *, guint count, const GValue *values, gpointer)
{
    // element-added(bin, element): values[0] is the bin, values[1] the element added to it.
    if (count < 2)
        return TRUE;
    GObject *element = G_VALUE_HOLDS_OBJECT(&values[1]) ? G_OBJECT(g_value_get_object(&values[1])) : nullptr;
    if (element == nullptr)
        return TRUE;
    GParamSpec *slaving = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "slave-method");
    if (slaving != nullptr && G_IS_PARAM_SPEC_ENUM(slaving) &&
        g_enum_get_value_by_nick(G_PARAM_SPEC_ENUM(slaving)->enum_class, "none") != nullptr)
        gst_util_set_object_arg(element, "slave-method", "none");
    return TRUE; // stay installed
}

bool install()
{
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return false; // the players report the failure themselves
    // Every bin announces each element added to it, so one hook sees each sink of every pipeline,
    // including sinks chosen later for another output device.
    const guint added = g_signal_lookup("element-added", GST_TYPE_BIN);
    if (added == 0)
        return false;
    g_signal_add_emission_hook(added, 0, unslave_audio_sink, nullptr, nullptr);
    return true;
}

} // namespace

void prepare_media_backend()
{
    static const bool installed = install();
    (void)installed;
}

SharedPlayback *make_shared_playback(QObject *parent)
{
    // Qt's own players (two of them, handing over) stay available for comparison.
    if (qgetenv("VELLORA_SHARED_ENGINE") == "handover")
        return new HandoverPlayback(parent);
    return new PipelinePlayback(parent);
}

} // namespace vellora
