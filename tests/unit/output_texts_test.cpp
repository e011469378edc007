// The rate shown for shared output says what the output runs at, never a range a virtual device
// reports without meaning it.
#include "audio/output_texts.h"
#include "core/i18n.h"

#include <gtest/gtest.h>

using namespace vellora;
using namespace Qt::StringLiterals;

TEST(OutputTextsTest, SharedRateShowsTheMixersRateOrARealRange)
{
    set_language(u"en"_s);
    const struct
    {
        int mixer, low, high;
        QString shown;
    } cases[] = {
        {48000, 1, 384000, u"48 kHz"_s}, // a sound server's own rate wins
        {44100, 8000, 192000, u"44.1 kHz"_s},
        {0, 1, 384000, u"Rate unknown"_s},          // a virtual device's range says nothing
        {0, 44100, 192000, u"44.1\u2013192 kHz"_s}, // a real device's range
        {0, 96000, 96000, u"96 kHz"_s},
        {0, 0, 48000, u"48 kHz"_s},
        {0, 0, 0, u"Rate unknown"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(output_text::shared_rate_text(c.mixer, c.low, c.high), c.shown)
            << c.mixer << " " << c.low << " " << c.high;
    set_language(u"ja"_s);
    EXPECT_EQ(output_text::shared_rate_text(0, 1, 384000), u"対応レート不明");
    set_language(u"en"_s);
}
