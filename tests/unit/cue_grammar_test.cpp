/*
 * Checks the CUE text layer alone, with no sheet or audio file on disk. parse_cue_text turns lines
 * into disc tags and track records and raises errors that carry line numbers. cue_time_ms converts
 * CUE times to milliseconds, and decode_cue_text picks an encoding from raw bytes.
 */
#include "core/cue_grammar.h"
#include "support/thrown.h"

#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// Returns the CueSheetError message, or an empty string when the text parses, so a case that
// expects no error compares against empty.
QString failure(const QString &text)
{
    try {
        parse_cue_text(text);
    } catch (const CueSheetError &error) {
        return error.message();
    }
    return {};
}

TEST(CueGrammarTest, Commands)
{
    // Mixes letter cases, a digit-led line, an unclosed quote and a FILE with no type word, and
    // the parse must still succeed.
    const CueSheetText sheet = parse_cue_text(uR"(rem genre "Anime Rock"
REM
REM DATE
1 line starting with a digit
"quoted line
PERFORMER "Disc \"Artist\""
CATALOG 123
FILE "My Disc.flac" WAVE
  track 01 audio extra words
    TITLE Plain words
    isrc
    INDEX 00 00:00:00
    index 01 03:25:37
    INDEX 01 00:02:74 replaces
  TRACK 2 DATA
FILE other.wav
    INDEX 01 00:10:00
    TITLE disc level again
)"_s);
    // A lowercase rem genre is stored under the upper-case key REM_GENRE, with its quotes removed.
    EXPECT_EQ(*sheet.disc_tags.find(u"REM_GENRE"), u"Anime Rock");
    // REM with no name, and REM DATE with no value, leave no tag.
    EXPECT_FALSE(sheet.disc_tags.contains(u"REM_DATE"));
    EXPECT_EQ(*sheet.disc_tags.find(u"PERFORMER"), u"Disc \"Artist\"");
    EXPECT_EQ(*sheet.disc_tags.find(u"CATALOG"), u"123");
    // A FILE closes the open track: what follows is disc level, INDEX included.
    EXPECT_EQ(*sheet.disc_tags.find(u"INDEX"), u"01 00:10:00");
    EXPECT_EQ(*sheet.disc_tags.find(u"TITLE"), u"disc level again");

    ASSERT_EQ(sheet.tracks.size(), 2u);
    const CueTrackRecord &first = sheet.tracks[0];
    // The number stays as written text, while the type word is upper-cased and any words after it
    // are dropped.
    EXPECT_EQ(first.number, u"01");
    EXPECT_EQ(first.type, u"AUDIO");
    EXPECT_EQ(first.file_name, u"My Disc.flac");
    EXPECT_EQ(first.file_type, u"WAVE");
    EXPECT_EQ(*first.tags.find(u"TITLE"), u"Plain words");
    // An ISRC with no value is not stored.
    EXPECT_FALSE(first.tags.contains(u"ISRC"));
    EXPECT_EQ(first.indexes.value(0), 0);
    // The later INDEX 01 replaces 03:25:37. 2 s is 150 frames, plus 74 gives 224, and 224 × 1000 /
    // 75 = 2986.67.
    EXPECT_EQ(first.indexes.value(1), 2986); // 224 frames, rounded down
    EXPECT_EQ(sheet.tracks[1].type, u"DATA");
    // 3 min 25 s is 205000 ms, and 37 frames add 37000 / 75 = 493.33, cut to 493.
    EXPECT_EQ(cue_time_ms(3, 25, 37), 205493);
}

TEST(CueGrammarTest, Failures)
{
    // FILE takes a name and at most one type word, and an empty name counts as no FILE. Seconds
    // must be below 60 and frames below 75.
    const std::pair<QString, QString> cases[] = {
        {u"FILE \"a.flac\" WAVE extra"_s, u"Invalid FILE command on line 1."_s},
        {u"FILE"_s, u"Invalid FILE command on line 1."_s},
        {u"\nTRACK 01 AUDIO"_s, u"TRACK appears before FILE on line 2."_s},
        {u"FILE \"\" WAVE\nTRACK 01 AUDIO"_s, u"TRACK appears before FILE on line 2."_s},
        {u"FILE a.wav\nTRACK AUDIO"_s, u"Invalid TRACK command on line 2."_s},
        {u"FILE a.wav\nTRACK 01 AUDIO\nINDEX 01 0:0"_s, u"Invalid INDEX command on line 3."_s},
        {u"FILE a.wav\nTRACK 01 AUDIO\nINDEX 01 00:60:00"_s, u"Invalid CUE index time: 00:60:00"_s},
        {u"FILE a.wav\nTRACK 01 AUDIO\nINDEX 01 00:00:75"_s, u"Invalid CUE index time: 00:00:75"_s},
    };
    for (const auto &[text, message] : cases)
        EXPECT_EQ(failure(text), message) << text.toStdString();
    EXPECT_EQ(failure(u"INDEX 01 garbage\nFILE a.wav"_s), u""); // INDEX outside a track is a tag
}

TEST(CueGrammarTest, DecodingOrder)
{
    const QString text = u"TITLE \"夜明け\"\n"_s;
    const QByteArray utf16le =
        QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // The same string must come from UTF-8 with and without its mark, from UTF-16 LE behind FF FE,
    // and from CP932 bytes.
    EXPECT_EQ(decode_cue_text("\xEF\xBB\xBF" + text.toUtf8()), text);
    EXPECT_EQ(decode_cue_text(text.toUtf8()), text);
    EXPECT_EQ(decode_cue_text(utf16le), text);
    EXPECT_EQ(decode_cue_text(QByteArray("TITLE \"\x96\xe9\x96\xbe\x82\xaf\"\n")), text); // CP932
    // The UTF-16 LE mark followed by one byte, half a code unit, is rejected with the supported
    // encodings named.
    EXPECT_EQ(thrown_message<CueSheetError>([&] { decode_cue_text(QByteArray("\xFF\xFE\x00", 3)); }),
              u"The CUE sheet text encoding is not supported (UTF-8/UTF-16/CP932).");
}

} // namespace
