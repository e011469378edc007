#pragma once

class QObject;

namespace vellora {

class SharedPlayback;

// Readies the platform's media framework for Qt's media players. Called before a player is made;
// the first call does the work, later ones nothing.
void prepare_media_backend();

// The platform's shared-mode engine.
SharedPlayback *make_shared_playback(QObject *parent);

} // namespace vellora
