// The model's view of the files behind its rows: which are missing, and rows read again in place.
#include "core/playlist_model.h"

#include <algorithm>

namespace vellora {

// Puts tracks into the missing set or takes them out. Null tracks, and tracks already in the
// wanted state, are skipped. Then every row that shows a changed track is announced, including
// each row of a track that appears more than once.
void PlaylistModel::set_missing(const std::vector<TrackPtr> &tracks, bool missing)
{
    QSet<const Track *> changed;
    for (const TrackPtr &track : tracks) {
        if (!track || is_missing(track.get()) == missing)
            continue;
        if (missing)
            missing_.insert(track.get(), track);
        else
            missing_.remove(track.get());
        changed.insert(track.get());
    }
    if (changed.isEmpty())
        return;
    QList<int> rows;
    for (int row = 0; row < int(tracks_.size()); ++row) {
        if (changed.contains(tracks_[std::size_t(row)].get()))
            rows << row;
    }
    announce_rows_changed(rows);
}

bool PlaylistModel::is_missing(const Track *track) const
{
    const auto found = missing_.constFind(track);
    // The stored reference must still lock to this same object. An entry whose track is gone does
    // not make a new track at the reused address count as missing.
    return found != missing_.cend() && found->lock().get() == track;
}

bool PlaylistModel::is_missing_row(int row) const
{
    return !missing_.isEmpty() && row >= 0 && row < int(tracks_.size()) &&
           is_missing(tracks_[std::size_t(row)].get());
}

void PlaylistModel::announce_rows_changed(const QList<int> &rows)
{
    // With no columns there is no valid index to report.
    if (columns_.empty())
        return;
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    // One announcement per run of neighbouring rows.
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype j = i;
        // `<=` lets duplicates join a run: rows 3, 4, 4, 7 give the runs 3–4 and 7–7.
        while (j + 1 < sorted.size() && sorted[j + 1] <= sorted[j] + 1)
            ++j;
        // A run that reaches outside the model is skipped whole.
        if (sorted[i] >= 0 && sorted[j] < int(tracks_.size()))
            Q_EMIT dataChanged(index(sorted[i], 0), index(sorted[j], int(columns_.size()) - 1));
        i = j + 1;
    }
}

} // namespace vellora
