// playlists.json as read at start: any bytes give a store (never a crash, however deep the
// nesting), and what the store then writes reads back whole, unchanged and undamaged.
#include "core/playlist_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    vellora::StoredPlaylists stored = vellora::parse_stored_playlists(bytes);

    static vellora::PlaylistStore store(QStringLiteral("/nonexistent/vellora-fuzz")); // never saved
    store.playlists = std::move(stored.playlists);
    const QByteArray written = store.serialize();
    const vellora::StoredPlaylists again = vellora::parse_stored_playlists(written);
    if (!again.loaded || again.damaged || store.serialize() != written)
        std::abort();
    store.playlists = again.playlists;
    if (store.serialize() != written)
        std::abort();
    return 0;
}
