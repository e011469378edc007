/*
 * Turns an audio file into a Track. from_resolved_path first fills what the file name gives (title
 * from the stem, codec from the extension), then opens the file by its content and builds a
 * NameView holding the property map, the tag family and the ID3v2 tag when there is one. That view
 * feeds the core and custom field readers, while audio properties, a bitrate estimate and the
 * program's own tags come straight from the file. Per-family key tables are built through
 * per_family rather than once per file. Reading never throws out: a file that cannot be opened, or
 * fails midway, gives the track as filled so far and a reason in `failure`.
 */
#include "tags/tag_reader.h"

#include "core/custom_tag_payload.h"
#include "core/file_names.h"
#include "core/file_ops.h"
#include "core/tag_schema.h"
#include "tags/container.h"
#include "tags/field_names.h"
#include "tags/replaygain_tags.h"

#include <QFileInfo>
#include <QHash>
#include <QVarLengthArray>

#include <taglib/aiffproperties.h>
#include <taglib/apeproperties.h>
#include <taglib/asfproperties.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacproperties.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4properties.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/wavproperties.h>
#include <taglib/xiphcomment.h>

#include <limits>
#include <string_view>
#include <unordered_map>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// Every key we look up is upper case already, as the map stores its keys, so the look-up skips
// PropertyMap::find's upper-casing of the key (an allocation per call, dozens of calls per file).
TagLib::PropertyMap::ConstIterator find_upper_key(const TagLib::PropertyMap &map, const TagLib::String &key)
{
    // The key must already be upper case: a lower-case key finds nothing rather than being
    // converted.
    return static_cast<const TagLib::SimplePropertyMap &>(map).find(key);
}

QString first_text_of(const TagLib::StringList &values)
{
    // An empty list gives a null QString, which callers treat like empty text.
    return values.isEmpty() ? QString() : from_taglib(values.front());
}

// The family whose rules translate field names for this file's name view.
TagFamily name_view_family(TagLib::File *file, const QString &extension)
{
    // MPEG files take ID3 rules whatever their name; Ogg and Opus are recognised by extension
    // only, so an Ogg file under another extension falls to Other.
    if (dynamic_cast<TagLib::MPEG::File *>(file))
        return TagFamily::Id3;
    if (dynamic_cast<TagLib::FLAC::File *>(file) || extension == u".ogg" || extension == u".opus")
        return TagFamily::Vorbis;
    if (dynamic_cast<TagLib::MP4::File *>(file))
        return TagFamily::Mp4;
    return TagFamily::Other;
}

void read_audio_properties(TagLib::File *file, Track &track)
{
    const TagLib::AudioProperties *audio = file->audioProperties();
    // Without audio properties every audio field keeps its earlier value, and estimate_bitrate
    // then works from those.
    if (!audio)
        return;
    track.duration_ms = audio->lengthInMilliseconds();
    track.sample_rate = audio->sampleRate();
    track.channels = audio->channels();
    // TagLib reports kilobits per second; widening to qint64 before multiplying keeps large values
    // intact, e.g. 320 gives 320000.
    track.bitrate_bps = qint64(audio->bitrate()) * 1000;

    QString codec;
    // Only these property types expose bits per sample; a codec name comes only from AIFF, from
    // MP4 when it is AAC or ALAC, and from ASF.
    if (const auto *flac = dynamic_cast<const TagLib::FLAC::Properties *>(audio)) {
        track.bits_per_sample = flac->bitsPerSample();
    } else if (const auto *wav = dynamic_cast<const TagLib::RIFF::WAV::Properties *>(audio)) {
        track.bits_per_sample = wav->bitsPerSample();
    } else if (const auto *aiff = dynamic_cast<const TagLib::RIFF::AIFF::Properties *>(audio)) {
        track.bits_per_sample = aiff->bitsPerSample();
        codec = from_taglib(aiff->compressionName());
    } else if (const auto *mp4 = dynamic_cast<const TagLib::MP4::Properties *>(audio)) {
        track.bits_per_sample = mp4->bitsPerSample();
        if (mp4->codec() == TagLib::MP4::Properties::AAC)
            codec = u"AAC"_s;
        else if (mp4->codec() == TagLib::MP4::Properties::ALAC)
            codec = u"ALAC"_s;
    } else if (const auto *ape = dynamic_cast<const TagLib::APE::Properties *>(audio)) {
        track.bits_per_sample = ape->bitsPerSample();
    } else if (const auto *asf = dynamic_cast<const TagLib::ASF::Properties *>(audio)) {
        track.bits_per_sample = asf->bitsPerSample();
        codec = from_taglib(asf->codecName());
        // An ASF file with an empty codec name falls back to its codec description.
        if (codec.isEmpty())
            codec = from_taglib(asf->codecDescription());
    }
    // A blank or whitespace-only name leaves the extension-based codec set in from_resolved_path.
    if (!codec.trimmed().isEmpty())
        track.codec = codec.trimmed();
}

void estimate_bitrate(Track &track, const QString &extension)
{
    // Runs only when the file reported no bitrate.
    if (track.bitrate_bps != 0)
        return;
    // Uncompressed PCM has a fixed rate: 44100 Hz × 16 bits × 2 channels gives 1411200 bps.
    if ((extension == u".aif" || extension == u".aiff" || extension == u".wav") && track.sample_rate &&
        track.bits_per_sample && track.channels) {
        track.bitrate_bps = track.sample_rate * track.bits_per_sample * track.channels;
    } else if (track.duration_ms != 0) {
        track.bitrate_bps = QFileInfo(track.path).size() * 8 * 1000 / track.duration_ms;
    }
}

// The property key of a field name in one family's name view: Vorbis field names are the names
// themselves in upper case; the other families go through the standard property keys.
std::optional<TagLib::String> name_view_key(const QString &name, TagFamily family)
{
    // For the other families mapped_property_key may give nothing, and first_value then returns
    // its fallback.
    if (family == TagFamily::Vorbis)
        return to_taglib(name.toUpper());
    return mapped_property_key(name, family);
}

using PropertyKey = std::optional<TagLib::String>;

QString first_value(const NameView &view, const PropertyKey &key, const QString &fallback = {})
{
    // A null map (RIFF containers) or an unmapped name gives the fallback, as does a key whose
    // value list is empty.
    if (!view.properties || !key)
        return fallback;
    const auto it = find_upper_key(*view.properties, *key);
    if (it == view.properties->end() || it->second.isEmpty())
        return fallback;
    return from_taglib(it->second.front());
}

// The name view's value, else the text of the ID3 frame, else the fallback.
QString value_or_frame(const NameView &view, const PropertyKey &key, const char *frame_id,
                       const QString &fallback = {})
{
    // Only a non-empty value wins, so an empty property still lets the ID3 frame answer.
    if (QString value = first_value(view, key); !value.isEmpty())
        return value;
    // The ID3v2 frames supply a field when the property map is absent or lacks it.
    if (view.frames) {
        const auto &frames = view.frames->frameListMap();
        if (const auto it = frames.find(frame_id); it != frames.end() && !it->second.isEmpty()) {
            QString text;
            // A text frame gives its first field; any other frame type gives its whole string
            // form.
            if (auto *frame = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(it->second.front()))
                text = first_text_of(frame->fieldList());
            else
                text = from_taglib(it->second.front()->toString());
            if (!text.isEmpty())
                return text;
        }
    }
    return fallback;
}

void read_core_fields(const NameView &view, Track &track)
{
    struct CoreKeys
    {
        PropertyKey title, artist, album, genre, disc, disc_total, total_discs, track, track_total,
            total_tracks;
    };
    // The ten keys are translated through per_family, not again for every file; the reference
    // points at that stored table.
    const CoreKeys &keys = per_family(view.family, [](TagFamily f) {
        return CoreKeys{name_view_key(u"title"_s, f),      name_view_key(u"artist"_s, f),
                        name_view_key(u"album"_s, f),      name_view_key(u"genre"_s, f),
                        name_view_key(u"discnumber"_s, f), name_view_key(u"disctotal"_s, f),
                        name_view_key(u"totaldiscs"_s, f), name_view_key(u"tracknumber"_s, f),
                        name_view_key(u"tracktotal"_s, f), name_view_key(u"totaltracks"_s, f)};
    });
    // Title falls back to the file stem set earlier; the other fields fall back to empty.
    track.title = value_or_frame(view, keys.title, "TIT2", track.title);
    track.artist = value_or_frame(view, keys.artist, "TPE1");
    track.album = value_or_frame(view, keys.album, "TALB");
    track.genre = value_or_frame(view, keys.genre, "TCON");

    // "2/12" gives disc 2 of 12; without a slash the total comes from DISCTOTAL, else TOTALDISCS,
    // else stays empty. Both lookups are evaluated.
    std::tie(track.disc_number, track.disc_total) = split_pair(value_or_frame(view, keys.disc, "TPOS"));
    if (track.disc_total.isEmpty())
        track.disc_total = first_value(view, keys.disc_total, first_value(view, keys.total_discs));
    // Track numbers follow the same rule: "7" with TRACKTOTAL "10" gives 7 of 10.
    std::tie(track.track_number, track.track_total) = split_pair(value_or_frame(view, keys.track, "TRCK"));
    if (track.track_total.isEmpty())
        track.track_total = first_value(view, keys.track_total, first_value(view, keys.total_tracks));
}

// Where each custom tag is looked up in one family's name view: for every property key, the custom
// tags it serves (as index into `tag_keys`, schema order) and its rank among that tag's names (the
// field name first, then fallbacks). Built once per family, since every file of a folder needs it.
struct CustomLookups
{
    struct Use
    {
        // Index into tag_keys; lower rank is preferred.
        int tag;
        int rank;
    };
    // Transparent hashing lets find take a wstring_view, so no std::wstring is built for each
    // property of each file.
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::wstring_view key) const { return std::hash<std::wstring_view>()(key); }
    };
    std::vector<QString> tag_keys;
    // One property key can serve several custom tags, hence a list of uses.
    std::unordered_map<std::wstring, std::vector<Use>, Hash, std::equal_to<>> by_property;
};

const CustomLookups &custom_lookups(TagFamily family)
{
    // Core fields, the WMP rating and ReplayGain are skipped because other readers in this file
    // fill them.
    static const auto build = [](TagFamily f) {
        CustomLookups lookups;
        for (const QStringView key_view : TAG_KEYS) {
            const QString key = key_view.toString();
            // ReplayGain values are read from their own fields with the program's own tags.
            if (is_core_tag_key(key) || key == RATING_WMP_KEY || is_replaygain_tag_key(key))
                continue;
            QStringList names = {easy_field_name(key)};
            // Lyrics get two more names: its field name ranks 0, "lyrics" 1, "unsycedlyrics" 2.
            if (key == u"unsycedlyrics")
                names << u"lyrics"_s << u"unsycedlyrics"_s;
            // The index is taken before knowing whether any name maps; a key with no mapped name
            // adds no use and is not pushed, so the next key reuses the index and indices stay
            // aligned with tag_keys.
            const int tag = int(lookups.tag_keys.size());
            int rank = 0;
            for (const QString &name : std::as_const(names)) {
                if (const PropertyKey property = name_view_key(name, f))
                    lookups.by_property[property->toWString()].push_back({tag, rank++});
            }
            if (rank > 0)
                lookups.tag_keys.push_back(key);
        }
        return lookups;
    };
    return per_family(family, build);
}

// Each custom tag takes the first value of its best-ranked name that holds text. One pass over the
// file's few properties replaces a look-up per name of every custom tag.
void read_custom_fields(const NameView &view, Track &track)
{
    // No property map, or an empty one, gives no custom tags.
    if (!view.properties || view.properties->isEmpty())
        return;
    const CustomLookups &lookups = custom_lookups(view.family);
    struct Best
    {
        int rank = std::numeric_limits<int>::max();
        const TagLib::String *value = nullptr;
    };
    // One slot per custom tag; up to 128 tags live inline without a heap allocation.
    QVarLengthArray<Best, 128> best(qsizetype(lookups.tag_keys.size()));
    for (const auto &[property, values] : *view.properties) {
        // Blank values are skipped so an empty field cannot hide a lower-ranked name that holds
        // text.
        if (values.isEmpty() || values.front().isEmpty())
            continue;
        const auto uses = lookups.by_property.find(std::wstring_view(property.toCWString(), property.size()));
        if (uses == lookups.by_property.end())
            continue;
        for (const CustomLookups::Use &use : uses->second) {
            // The best rank wins whatever the map's order: with both LYRICS (rank 1) and
            // UNSYCEDLYRICS (rank 2), LYRICS is kept.
            if (use.rank < best[use.tag].rank)
                best[use.tag] = {use.rank, &values.front()};
        }
    }
    // Tags are set in schema order.
    for (qsizetype tag = 0; tag < best.size(); ++tag) {
        if (best[tag].value)
            track.custom_tags.set(lookups.tag_keys[std::size_t(tag)], from_taglib(*best[tag].value));
    }
}

void merge_replaygain(CustomTags &tags, const ReplayGainTags &values)
{
    // Each ReplayGain value overwrites any value already held under its key.
    for (const auto &[key, value] : replaygain_tag_values(values))
        tags.set(key, value);
}

void read_id3_app_tags(TagLib::ID3v2::Tag *tag, CustomTags &tags)
{
    // Lyrics come from the first USLT frame only. Every TXXX frame carrying the program's
    // description is decoded and merged in frame order. ReplayGain is merged last.
    const auto &frames = tag->frameListMap();
    if (const auto it = frames.find("USLT"); it != frames.end() && !it->second.isEmpty()) {
        if (auto *lyrics = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame *>(it->second.front())) {
            if (const QString text = from_taglib(lyrics->text()); !text.isEmpty())
                tags.set(u"unsycedlyrics"_s, text);
        }
    }
    if (const auto it = frames.find("TXXX"); it != frames.end()) {
        for (TagLib::ID3v2::Frame *frame : it->second) {
            auto *user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame *>(frame);
            if (!user || from_taglib(user->description()) != APP_TAG_DESCRIPTION)
                continue;
            const TagLib::StringList fields = user->fieldList(); // description, then the values
            // Field 0 is the description, so the payload is field 1; a frame without it decodes an
            // empty payload.
            const QString payload = fields.size() > 1 ? from_taglib(fields[1]) : QString();
            merge_custom_tags(tags, decode_custom_tag_payload(payload.toUtf8()));
        }
    }
    if (const auto it = frames.find("POPM"); it != frames.end()) {
        for (TagLib::ID3v2::Frame *frame : it->second) {
            auto *popm = dynamic_cast<TagLib::ID3v2::PopularimeterFrame *>(frame);
            if (popm && from_taglib(popm->email()) == WMP_RATING_OWNER) {
                // The first POPM frame owned by the WMP rating owner decides; later ones are
                // ignored.
                tags.set(RATING_WMP_KEY, wmp_rating_from_byte(popm->rating()));
                break;
            }
        }
    }
    merge_replaygain(tags, read_replaygain_fields(*tag));
}

void read_vorbis_app_tags(TagLib::Ogg::XiphComment *comment, CustomTags &tags)
{
    const TagLib::Ogg::FieldListMap &fields = comment->fieldListMap();
    // Looks up an exact field name and gives its first value, or empty when absent.
    const auto first_value = [&](const char *name) {
        const auto it = fields.find(name);
        return it == fields.end() ? QString() : first_text_of(it->second);
    };
    // Names are tried in this order; the first that holds text is taken.
    for (const char *name : {"UNSYNCEDLYRICS", "LYRICS", "UNSYCEDLYRICS"}) {
        if (const QString lyrics = first_value(name); !lyrics.isEmpty()) {
            tags.set(u"unsycedlyrics"_s, lyrics);
            break;
        }
    }
    if (fields.contains("VELLORA_TAGS"))
        merge_custom_tags(tags, decode_custom_tag_payload(first_value("VELLORA_TAGS").toUtf8()));
    if (const QString rating = first_value("RATING_WMP"); !rating.isEmpty()) {
        // Text that is not an integer is ignored; numbers are clamped, so "7" becomes 5 and "-1"
        // becomes 0.
        if (const auto stars = text_to_integer(rating))
            tags.set(RATING_WMP_KEY, int(std::clamp<qint64>(*stars, 0, 5)));
    }
    merge_replaygain(tags, read_replaygain_fields(*comment));
}

void read_mp4_app_tags(TagLib::MP4::Tag *tag, CustomTags &tags)
{
    // The ©lyr item holds the lyrics; only its first string is used.
    if (tag->contains("\251lyr")) {
        if (const QString lyrics = first_text_of(tag->item("\251lyr").toStringList()); !lyrics.isEmpty())
            tags.set(u"unsycedlyrics"_s, lyrics);
    }
    const TagLib::String payload_key = to_taglib(APP_MP4_KEY);
    if (tag->contains(payload_key)) {
        const TagLib::MP4::Item item = tag->item(payload_key);
        QByteArray payload;
        // The payload is read as text when the item holds strings, else as raw bytes; neither
        // gives an empty payload, which still goes to the decoder.
        if (!item.toStringList().isEmpty())
            payload = first_text_of(item.toStringList()).toUtf8();
        else if (!item.toByteVectorList().isEmpty())
            payload = from_taglib(item.toByteVectorList().front());
        merge_custom_tags(tags, decode_custom_tag_payload(payload));
    }
    merge_replaygain(tags, read_replaygain_fields(*tag));
}

} // namespace

std::pair<QString, QString> split_pair(const QString &text)
{
    // Only the first slash splits: "3/10" gives {"3","10"}, "1/2/3" gives {"1","2/3"}, " 5 " gives
    // {"5",""} and "/8" gives {"","8"}.
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0)
        return {text.trimmed(), QString()};
    return {text.left(slash).trimmed(), text.mid(slash + 1).trimmed()};
}

CustomTags _read_app_custom_tags(TagLib::File *file, const QString &extension)
{
    CustomTags tags;
    // A null or invalid file gives no tags.
    if (!file || !file->isValid())
        return tags;
    try {
        const PlainTag plain = plain_tag(file, extension, false);
        switch (plain.family) {
        case TagFamily::Id3:
            read_id3_app_tags(plain.id3, tags);
            break;
        case TagFamily::Vorbis:
            read_vorbis_app_tags(plain.vorbis, tags);
            break;
        case TagFamily::Mp4:
            read_mp4_app_tags(plain.mp4, tags);
            break;
        default:
            break;
        }
    } catch (...) {
        // Any exception discards everything gathered here, so the caller never merges a partial
        // set.
        return {};
    }
    return tags;
}

CustomTags _read_app_custom_tags(const QString &path)
{
    const OpenedAudioFile opened = open_audio_file(path);
    if (!opened)
        return {};
    // The extension is lower-cased from the file name only, so family rules match whatever the
    // name's case.
    return _read_app_custom_tags(opened.get(), file_extension(QFileInfo(path).fileName()).toLower());
}

Track from_path(const QString &path, QString *failure)
{
    // Links are resolved first so the track carries the path actually read.
    return from_resolved_path(resolved_path(path), failure);
}

Track from_resolved_path(const QString &resolved, QString *failure)
{
    // Cleared first so a reason from an earlier call never stays behind after a successful read.
    if (failure)
        failure->clear();
    const QString name = file_name_of_resolved(resolved);
    const QString extension = file_extension(name).toLower();
    Track track(resolved, name);
    // These name-based values are what a file that cannot be opened still shows: "Song.flac" gives
    // title "Song" and codec "FLAC".
    track.title = file_stem(name);
    track.codec = file_extension(name).mid(1).toUpper();

    try {
        // By content: a file whose name says another container shows what it really holds.
        const OpenedAudioFile opened = open_audio_file(resolved, true);
        if (!opened) {
            if (failure)
                *failure = read_failure(opened, resolved);
            return track;
        }
        TagLib::File *file = opened.get();
        // RIFF containers get no property map; their fields come only from the ID3v2 frames that
        // plain_tag finds.
        const TagLib::PropertyMap properties =
            is_riff_container(file) ? TagLib::PropertyMap() : file->properties();
        NameView view;
        view.properties = is_riff_container(file) ? nullptr : &properties;
        view.family = name_view_family(file, extension);
        view.frames = plain_tag(file, extension, false).id3;

        // Audio properties must come before estimate_bitrate, which needs duration, sample rate,
        // bit depth and channels; the program's own tags are merged last, after the name-view
        // custom fields.
        read_core_fields(view, track);
        read_audio_properties(file, track);
        estimate_bitrate(track, extension);
        read_custom_fields(view, track);
        merge_custom_tags(track.custom_tags, _read_app_custom_tags(file, extension));
    } catch (...) {
        // A damaged file keeps what was read before the failure.
        if (failure)
            *failure = damaged_file_message();
    }
    // Runs on every path, including after a failure.
    share_common_texts(track);
    return track;
}

QStringList discover_audio_files(const QStringList &paths)
{
    // Keeps only files whose extension is supported.
    return discover_files(paths, has_supported_extension);
}

} // namespace vellora
