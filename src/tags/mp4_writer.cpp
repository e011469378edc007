/*
 * Turns a track's fields into MP4 tag items, changing only atoms whose value differs. mp4_numbers
 * parses the disc and track texts into numbers first and throws TagError on a bad one.
 * write_mp4_core then sets the text atoms, and the disk and trkn pairs, from the track and those
 * numbers. write_mp4_app_tags keeps the encoded custom-tag payload in its own UTF-8 item. An empty
 * text or a 0/0 pair removes its atom.
 */
#include "tags/container_writers.h"

#include "core/custom_tag_payload.h"
#include "core/errors.h"
#include "core/i18n.h"

#include <taglib/mp4tag.h>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// A whole number 0..65535 in decimal digits of any script; empty text counts as 0.
int mp4_number(const QString &text)
{
    const QString trimmed = text.trimmed();
    qint64 value = 0;
    for (const char32_t code_point : trimmed.toUcs4()) {
        // The bound is checked before each digit is added, so value cannot overflow. "70000"
        // reaches 70000 only after its last digit and fails the range check below, while a sign or
        // a letter, as in "-1", fails at once.
        if (QChar::category(code_point) != QChar::Number_DecimalDigit || value > 65535) {
            value = -1;
            break;
        }
        value = value * 10 + QChar::digitValue(code_point);
    }
    if (value < 0 || value > 65535)
        throw TagError(tr("The disc or track number is not a whole number: %1",
                          "ディスク番号またはトラック番号が整数ではありません: %1")
                           .arg(text));
    return int(value);
}

// Items whose value as reading gives it (the first) is the record's are left alone, with any further
// values they hold (the tag is written in key order, so the bytes are the same either way).
void set_text_atom(TagLib::MP4::Tag &tag, const TagLib::String &atom, const QString &value)
{
    if (value.isEmpty()) {
        tag.removeItem(atom);
        return;
    }
    const TagLib::String wanted = to_taglib(value);
    if (tag.contains(atom)) {
        const TagLib::StringList held = tag.item(atom).toStringList();
        if (!held.isEmpty() && held.front() == wanted)
            return;
    }
    tag.setItem(atom, TagLib::MP4::Item(TagLib::StringList(wanted)));
}

void set_pair_atom(TagLib::MP4::Tag &tag, const TagLib::String &atom, int number, int total)
{
    // Both zero means there is no number at all; track 3 with no total is still written, as the
    // pair 3/0.
    if (number == 0 && total == 0) {
        tag.removeItem(atom);
        return;
    }
    if (tag.contains(atom)) {
        const TagLib::MP4::Item::IntPair pair = tag.item(atom).toIntPair();
        if (pair.first == number && pair.second == total)
            return;
    }
    tag.setItem(atom, TagLib::MP4::Item(number, total));
}

} // namespace

Mp4Numbers mp4_numbers(const Track &track)
{
    // All four texts are parsed here, so one bad text throws before write_mp4_core can receive any
    // of them.
    return {mp4_number(track.disc_number), mp4_number(track.disc_total), mp4_number(track.track_number),
            mp4_number(track.track_total)};
}

void write_mp4_core(TagLib::MP4::Tag &tag, const Track &track, const Mp4Numbers &numbers)
{
    set_text_atom(tag, "\251nam", track.title);
    set_text_atom(tag, "\251ART", track.artist);
    set_text_atom(tag, "\251alb", track.album);
    set_text_atom(tag, "\251gen", track.genre);
    set_text_atom(tag, "\251lyr", lyrics_text(track));
    set_pair_atom(tag, "disk", numbers.disc, numbers.disc_total);
    set_pair_atom(tag, "trkn", numbers.track, numbers.track_total);
}

void write_mp4_app_tags(TagLib::MP4::Tag &tag, const Track &track)
{
    static const TagLib::String payload_key = to_taglib(APP_MP4_KEY);
    const TagLib::StringList payload(to_taglib(encode_custom_tag_payload(track)));
    if (tag.contains(payload_key)) {
        const TagLib::MP4::Item existing = tag.item(payload_key);
        // A payload held under another data type is rewritten even when its text matches.
        if (existing.atomDataType() == TagLib::MP4::TypeUTF8 && existing.toStringList() == payload)
            return;
    }
    TagLib::MP4::Item item(payload);
    item.setAtomDataType(TagLib::MP4::TypeUTF8);
    tag.setItem(payload_key, item);
}

} // namespace vellora
