/*
 * Checks language normalization, tr choosing between its English and Japanese forms, and the
 * track-count phrase in each language.
 */
#include "core/i18n.h"

#include <gtest/gtest.h>

using namespace vellora;

namespace {

struct LanguageGuard
{
    // Resets to English, so a test that changes the language cannot affect later tests.
    ~LanguageGuard() { set_language(QStringLiteral("en")); }
};

TEST(I18nTest, NormalizeLanguage)
{
    // Japanese is ja, alone or followed by _ or -, in any letter case. jav, a leading space, empty
    // text, a null value and other languages all give en.
    const std::pair<QVariant, const char *> cases[] = {
        {QStringLiteral("ja"), "ja"},    {QStringLiteral("ja_JP"), "ja"},
        {QStringLiteral("JA"), "ja"},    {QStringLiteral("ja-"), "ja"},
        {QStringLiteral("Ja-jp"), "ja"}, {QStringLiteral("jav"), "en"},
        {QStringLiteral("en"), "en"},    {QStringLiteral("fr"), "en"},
        {QStringLiteral(""), "en"},      {QVariant(), "en"},
        {QStringLiteral(" ja"), "en"},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(normalize_language(input), QLatin1StringView(expected)) << input.toString().toStdString();
}

TEST(I18nTest, TrFollowsTheCurrentLanguage)
{
    LanguageGuard guard;
    EXPECT_EQ(current_language(), u"en");
    EXPECT_EQ(tr("Play", "再生"), u"Play");
    EXPECT_EQ(set_language(QStringLiteral("ja_JP")), u"ja");
    EXPECT_EQ(current_language(), u"ja");
    EXPECT_EQ(tr("Play", "再生"), QString::fromUtf8("再生"));
    // An unsupported language falls back to en, and tr follows it.
    EXPECT_EQ(set_language(QStringLiteral("de")), u"en");
    EXPECT_EQ(tr("Play", "再生"), u"Play");
}

TEST(I18nTest, TrackCountsAsWords)
{
    LanguageGuard guard;
    EXPECT_EQ(tracks(0), u"0 tracks");
    EXPECT_EQ(tracks(1), u"1 track");
    EXPECT_EQ(tracks(2), u"2 tracks");
    set_language(QStringLiteral("ja"));
    EXPECT_EQ(tracks(1), QString::fromUtf8("1 曲"));
    EXPECT_EQ(tracks(12), QString::fromUtf8("12 曲"));
}

} // namespace
