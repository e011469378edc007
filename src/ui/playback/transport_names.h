#pragma once

class QAbstractButton;
class QAbstractSlider;

namespace vellora {

// What a screen reader speaks for the transport controls (their buttons show only glyphs), with a
// tooltip that says the same to the eye, in the current language.
struct TransportControls
{
    QAbstractButton *previous = nullptr, *play = nullptr, *stop = nullptr, *next = nullptr;
    QAbstractSlider *seek = nullptr;
};

void name_transport_controls(const TransportControls &controls, bool playing);

// The play button says what pressing it does: "Play" while stopped or paused, "Pause" while playing.
void name_play_button(QAbstractButton *play, bool playing);

} // namespace vellora
