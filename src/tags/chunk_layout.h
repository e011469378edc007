#pragma once

#include <QString>

namespace vellora {

// The chunk structure of a RIFF WAVE or FORM AIFF file as other programs walk it: the outer
// container's declared size, and the chunk that holds the audio ("data" or "SSND").
struct ChunkLayout
{
    bool recognised = false; // a RIFF WAVE or FORM AIFF/AIFC header was found
    qint64 file_size = 0;
    qint64 declared_end = 0;             // 8 + the container's size field
    qint64 audio_offset = -1;            // of the audio chunk's header, or -1 when none was met
    qint64 audio_size = -1;              // the audio chunk's size field
    bool audio_beyond_file = false;      // the audio chunk claims bytes the file does not hold
    bool audio_beyond_container = false; // the audio chunk does not lie inside the declared container
    bool container_beyond_file = false;  // the container claims bytes the file does not hold

    // True when a reader that trusts the sizes finds all of the audio the file holds.
    bool sound() const
    {
        return recognised && audio_offset >= 0 && !audio_beyond_file && !audio_beyond_container &&
               !container_beyond_file;
    }
};

// Walks the chunks of a WAVE or AIFF file; `recognised` stays false for anything else.
ChunkLayout read_chunk_layout(const QString &path);

} // namespace vellora
