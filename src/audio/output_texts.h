#pragma once
// The texts that name the exclusive host API or the platform's shared mixer. On Windows they name
// WASAPI and the Windows mixer; elsewhere they name the host API in use (ALSA) and speak of shared
// output without naming a platform. Each returns the text in the current language.

#include <QString>

namespace vellora::output_text {

QString exclusive_name();      // "WASAPI Exclusive"
QString exclusive_mode_item(); // "WASAPI Exclusive (native)"
QString shared_mode_item();    // "Standard (Windows shared)"
QString output_mode_tooltip(); // "Exclusive mode bypasses the Windows mixer ..."
QString device_tooltip();      // "Select an audio output device recognized by Windows ..."
QString gapless_tooltip();     // "Preloads the next track. In WASAPI Exclusive mode ..."
QString shared_mode_note();    // "Windows shared mode"
// The sample rate shared output runs at: the mixer's own rate when the device names one, else a
// range only when it is a real device's (a virtual device may report 1 Hz to 384 kHz, which says
// nothing), else "Rate unknown". Rates in hertz, 0 for unknown.
QString shared_rate_text(int mixer_rate, int minimum_rate, int maximum_rate);
QString no_exclusive_output();     // "No WASAPI output found"
QString exclusive_unavailable();   // "WASAPI Exclusive unavailable • Select Standard mode"
QString exclusive_output_status(); // "WASAPI Exclusive output: " (the device name follows)
QString fallback_title();          // "Switched from WASAPI Exclusive to Standard Playback"
QString fallback_note();           // "This track will play in Windows shared mode."
QString different_format_next();   // "The next track uses a different audio format; ..."
QString cannot_decode();           // "This format cannot be decoded by the WASAPI exclusive engine."
QString no_device_selected();      // "No WASAPI audio output device is selected."
QString could_not_start();         // "Could not start the WASAPI exclusive stream: " (the reason follows)

} // namespace vellora::output_text
