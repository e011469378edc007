/*
 * Translates tag keys into the field names of the name view, and field names into TagLib property
 * keys for containers that map names onto their own frames or atoms. Both lookups use
 * function-local static tables built on the first call, so later calls only hash and look up. A
 * key passes through easy_field_name first, and its result is the name mapped_property_key
 * expects: "publisher" becomes "organization", which maps to "LABEL".
 */
#include "tags/field_names.h"

#include <QHash>

namespace vellora {

using namespace Qt::StringLiterals;

QString easy_field_name(const QString &tag_key)
{
    // Only keys whose field name differs from the key are listed; being static, the table is built
    // once and shared by every call.
    static const QHash<QString, QString> names = {
        {u"contentgroup"_s, u"grouping"_s},
        {u"mediatype"_s, u"media"_s},
        {u"publisher"_s, u"organization"_s},
        {u"track"_s, u"tracknumber"_s},
        {u"www"_s, u"website"_s},
        {u"origyear"_s, u"originaldate"_s},
        {u"unsycedlyrics"_s, u"unsyncedlyrics"_s},
    };
    // The key itself is the default, so a key absent from the table comes back unchanged: "title"
    // stays "title".
    return names.value(tag_key, tag_key);
}

namespace {

// One table entry: the property key to ask TagLib for, and whether an ID3v2 tag may use it.
struct MappedField
{
    // Takes a plain C string so the table below can list entries as brace pairs; the conversion to
    // TagLib::String happens here, once per entry.
    MappedField(const char *property_, bool id3_) : key(property_), id3(id3_) {}
    TagLib::String key; // built once: every file read looks keys up
    bool id3;           // false where TagLib has no ID3v2 frame and would fall back to a TXXX frame
};

// Field names of the name view and the TagLib property keys of their standard frames and atoms.
// TagLib itself refuses a key that an MP4 file has no atom for.
const QHash<QString, MappedField> &mapped_fields()
{
    // Keys are field names as easy_field_name returns them, so "organization", "tracknumber" and
    // "unsyncedlyrics" appear rather than "publisher", "track" or "unsycedlyrics".
    static const QHash<QString, MappedField> fields = {
        {u"title"_s, {"TITLE", true}},
        {u"artist"_s, {"ARTIST", true}},
        {u"album"_s, {"ALBUM", true}},
        {u"genre"_s, {"GENRE", true}},
        {u"discnumber"_s, {"DISCNUMBER", true}},
        {u"tracknumber"_s, {"TRACKNUMBER", true}},
        {u"albumartist"_s, {"ALBUMARTIST", true}},
        {u"albumartistsort"_s, {"ALBUMARTISTSORT", true}},
        {u"albumsort"_s, {"ALBUMSORT", true}},
        {u"artistsort"_s, {"ARTISTSORT", true}},
        {u"bpm"_s, {"BPM", true}},
        {u"comment"_s, {"COMMENT", true}},
        {u"compilation"_s, {"COMPILATION", true}},
        {u"composer"_s, {"COMPOSER", true}},
        {u"composersort"_s, {"COMPOSERSORT", true}},
        {u"conductor"_s, {"CONDUCTOR", true}},
        {u"grouping"_s, {"GROUPING", true}},
        {u"copyright"_s, {"COPYRIGHT", true}},
        {u"date"_s, {"DATE", true}},
        {u"encodedby"_s, {"ENCODEDBY", true}},
        {u"encodersettings"_s, {"ENCODING", true}},
        {u"encoderingtime"_s, {"ENCODINGTIME", true}},
        {u"fileowner"_s, {"OWNER", true}},
        {u"filetype"_s, {"FILETYPE", true}},
        {u"initialkey"_s, {"INITIALKEY", true}},
        {u"isrc"_s, {"ISRC", true}},
        {u"language"_s, {"LANGUAGE", true}},
        {u"length"_s, {"LENGTH", true}},
        {u"lyricist"_s, {"LYRICIST", true}},
        {u"media"_s, {"MEDIA", true}},
        {u"mood"_s, {"MOOD", true}},
        {u"movement"_s, {"MOVEMENTNUMBER", true}},
        {u"movementname"_s, {"MOVEMENTNAME", true}},
        {u"movementtotal"_s, {"MOVEMENTCOUNT", false}},
        {u"netradioowner"_s, {"RADIOSTATIONOWNER", true}},
        {u"netradiostation"_s, {"RADIOSTATION", true}},
        {u"origalbum"_s, {"ORIGINALALBUM", true}},
        {u"origartist"_s, {"ORIGINALARTIST", true}},
        {u"origfilename"_s, {"ORIGINALFILENAME", true}},
        {u"origlyricist"_s, {"ORIGINALLYRICIST", true}},
        {u"originaldate"_s, {"ORIGINALDATE", true}},
        {u"podcast"_s, {"PODCAST", true}},
        {u"podcastcategory"_s, {"PODCASTCATEGORY", true}},
        {u"podcastdesc"_s, {"PODCASTDESC", true}},
        {u"podcastpodcastid"_s, {"PODCASTID", true}},
        {u"podcasturl"_s, {"PODCASTURL", true}},
        {u"organization"_s, {"LABEL", true}},
        {u"releasetime"_s, {"RELEASEDATE", true}},
        {u"showmovement"_s, {"SHOWWORKMOVEMENT", false}},
        {u"subtitle"_s, {"SUBTITLE", true}},
        {u"taggingtime"_s, {"TAGGINGDATE", true}},
        {u"titlesort"_s, {"TITLESORT", true}},
        {u"tvepisode"_s, {"TVEPISODE", false}},
        {u"tvepisodeid"_s, {"TVEPISODEID", false}},
        {u"tvnetwork"_s, {"TVNETWORK", false}},
        {u"tvseason"_s, {"TVSEASON", false}},
        {u"unsyncedlyrics"_s, {"LYRICS", true}},
        {u"website"_s, {"URL", true}},
        {u"work"_s, {"WORK", true}},
        {u"wwwartis"_s, {"ARTISTWEBPAGE", true}},
        {u"wwwaudiofile"_s, {"FILEWEBPAGE", true}},
        {u"wwwaudiosource"_s, {"AUDIOSOURCEWEBPAGE", true}},
        {u"wwwcopyright"_s, {"COPYRIGHTURL", true}},
        {u"wwwpayment"_s, {"PAYMENTWEBPAGE", true}},
        {u"wwwpublisher"_s, {"PUBLISHERWEBPAGE", true}},
        {u"wwwradiopage"_s, {"RADIOSTATIONWEBPAGE", true}},
    };
    return fields;
}

} // namespace

std::optional<TagLib::String> mapped_property_key(const QString &field_name, TagFamily family)
{
    const auto it = mapped_fields().constFind(field_name);
    // A name missing from the table yields nothing for every family, while an entry flagged false
    // yields nothing only for Id3. So "tvseason" gives nullopt under Id3 but "TVSEASON" under Mp4
    // or Other.
    if (it == mapped_fields().constEnd() || (family == TagFamily::Id3 && !it->id3))
        return std::nullopt;
    // Returns a copy of the stored key; the table itself stays unchanged.
    return it->key;
}

} // namespace vellora
