#pragma once

namespace vellora {

// Readies the platform's media framework for Qt's media players. Called before a player is made;
// the first call does the work, later ones nothing.
void prepare_media_backend();

} // namespace vellora
