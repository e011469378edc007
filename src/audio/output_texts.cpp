/*
 * Supplies every user-facing text about the output modes in two wordings: one naming WASAPI and
 * Windows, one naming the host in use elsewhere. Each function hands a row of both wordings to
 * pick, which chooses the wording by the exclusive host and the language by tr. shared_rate_text
 * alone builds its text from numbers.
 */
#include "audio/output_texts.h"

#include "audio/exclusive_host.h"
#include "core/i18n.h"

namespace vellora::output_text {

namespace {

// One wording in both languages; tr is given both and returns the one for the current language.
struct Text
{
    const char *english;
    const char *japanese;
};

// One row per text: as shown on Windows (WASAPI), and as shown elsewhere (ALSA).
struct Row
{
    Text wasapi;
    Text other;
};

// The host is asked on every call, so the wording follows the exclusive host at the moment the
// text is wanted.
QString pick(const Row &row)
{
    const Text &text = exclusive_host::is_wasapi() ? row.wasapi : row.other;
    return tr(text.english, text.japanese);
}

} // namespace

QString exclusive_name()
{
    return pick({{"WASAPI Exclusive", "WASAPI排他"}, {"ALSA Exclusive", "ALSA排他"}});
}

QString exclusive_mode_item()
{
    return pick({{"WASAPI Exclusive (native)", "WASAPI排他（ネイティブ）"},
                 {"ALSA Exclusive (native)", "ALSA排他（ネイティブ）"}});
}

QString shared_mode_item()
{
    return pick(
        {{"Standard (Windows shared)", "標準（Windows共有）"}, {"Standard (shared)", "標準（共有）"}});
}

QString output_mode_tooltip()
{
    return pick({{"Exclusive mode bypasses the Windows mixer and opens the DAC in the source format.",
                  "排他モードではWindowsミキサーを迂回し、音源本来の形式でDACを開きます。"},
                 {"Exclusive mode bypasses the system mixer and opens the DAC in the source format.",
                  "排他モードではシステムのミキサーを迂回し、音源本来の形式でDACを開きます。"}});
}

QString device_tooltip()
{
    return pick({{"Select an audio output device recognized by Windows, including a USB DAC.",
                  "Windowsに認識されているUSB DACなどの音声出力デバイスを選べます。"},
                 {"Select an audio output device recognized by the system, including a USB DAC.",
                  "システムに認識されているUSB DACなどの音声出力デバイスを選べます。"}});
}

QString gapless_tooltip()
{
    return pick(
        {{"Preloads the next track. In WASAPI Exclusive mode, seamless transition requires matching "
          "sample rate, channel count, and native sample format.",
          "次の曲を事前に読み込みます。WASAPI排他で完全につなぐには、前後の曲のサンプルレート・チャンネル数・"
          "ネイティブ形式が同じである必要があります。"},
         {"Preloads the next track. In ALSA Exclusive mode, seamless transition requires matching "
          "sample rate, channel count, and native sample format.",
          "次の曲を事前に読み込みます。ALSA排他で完全につなぐには、前後の曲のサンプルレート・チャンネル数・"
          "ネイティブ形式が同じである必要があります。"}});
}

QString shared_mode_note()
{
    return pick({{"Windows shared mode", "Windows共有モード"}, {"Shared mode", "共有モード"}});
}

// The cases are tried in order. A mixer rate of 48000 gives "48 kHz" whatever the range says.
// Mixer 0 with 44100 and 192000 gives "44.1–192 kHz". A virtual device's 1 to 384000 fails the
// range test, and since 1 neither equals the maximum nor is at most 0, it ends as "Rate unknown".
QString shared_rate_text(int mixer_rate, int minimum_rate, int maximum_rate)
{
    // What real audio hardware offers: from 8 kHz (telephony) to 768 kHz.
    const auto real = [](int hertz) { return hertz >= 8000 && hertz <= 768000; };
    // Six significant digits drop trailing zeros: 44100 shows as 44.1, 88200 as 88.2, 192000 as
    // 192.
    const auto khz = [](int hertz) { return QString::number(double(hertz) / 1000.0, 'g', 6); };
    if (real(mixer_rate))
        return khz(mixer_rate) + QStringLiteral(" kHz");
    if (real(minimum_rate) && real(maximum_rate) && minimum_rate < maximum_rate)
        return khz(minimum_rate) + QStringLiteral("\u2013") + khz(maximum_rate) + QStringLiteral(" kHz");
    // A single fixed rate, or a maximum with no minimum reported: minimum 0 and maximum 48000 give
    // "48 kHz".
    if (real(maximum_rate) && (minimum_rate == maximum_rate || minimum_rate <= 0))
        return khz(maximum_rate) + QStringLiteral(" kHz");
    // Also reached when the minimum exceeds the maximum. Unlike the other texts, this one is the
    // same for every host.
    return vellora::tr("Rate unknown", "対応レート不明");
}

QString no_exclusive_output()
{
    return pick({{"No WASAPI output found", "WASAPI出力が見つかりません"},
                 {"No ALSA output found", "ALSA出力が見つかりません"}});
}

QString exclusive_unavailable()
{
    return pick({{"WASAPI Exclusive unavailable • Select Standard mode",
                  "WASAPI排他を使用できません • 通常モードを選択してください"},
                 {"ALSA Exclusive unavailable • Select Standard mode",
                  "ALSA排他を使用できません • 通常モードを選択してください"}});
}

// Ends in ": " so the caller can append the device name directly.
QString exclusive_output_status()
{
    return pick(
        {{"WASAPI Exclusive output: ", "WASAPI排他出力: "}, {"ALSA Exclusive output: ", "ALSA排他出力: "}});
}

QString fallback_title()
{
    return pick(
        {{"Switched from WASAPI Exclusive to Standard Playback", "WASAPI排他から通常再生へ切り替えました"},
         {"Switched from ALSA Exclusive to Standard Playback", "ALSA排他から通常再生へ切り替えました"}});
}

QString fallback_note()
{
    return pick({{"This track will play in Windows shared mode.", "この曲はWindows共有モードで再生します。"},
                 {"This track will play in shared mode.", "この曲は共有モードで再生します。"}});
}

QString different_format_next()
{
    return pick(
        {{"The next track uses a different audio format; WASAPI Exclusive will use a normal transition.",
          "次の曲は音声形式が異なるため、WASAPI排他では通常の曲切替を行います。"},
         {"The next track uses a different audio format; ALSA Exclusive will use a normal transition.",
          "次の曲は音声形式が異なるため、ALSA排他では通常の曲切替を行います。"}});
}

QString cannot_decode()
{
    return pick({{"This format cannot be decoded by the WASAPI exclusive engine.",
                  "この形式はWASAPI排他エンジンでデコードできません。"},
                 {"This format cannot be decoded by the ALSA exclusive engine.",
                  "この形式はALSA排他エンジンでデコードできません。"}});
}

QString no_device_selected()
{
    return pick(
        {{"No WASAPI audio output device is selected.", "WASAPIの音声出力デバイスが選択されていません。"},
         {"No ALSA audio output device is selected.", "ALSAの音声出力デバイスが選択されていません。"}});
}

// Like exclusive_output_status, it ends in ": " so the reason can follow.
QString could_not_start()
{
    return pick({{"Could not start the WASAPI exclusive stream: ", "WASAPI排他ストリームを開始できません: "},
                 {"Could not start the ALSA exclusive stream: ", "ALSA排他ストリームを開始できません: "}});
}

} // namespace vellora::output_text
