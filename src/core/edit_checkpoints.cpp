/*
 * Assigns each parsed checkpoint over the existing Track object, so pointers to that object stay
 * valid, and collects the rows whose checkpoint throws.
 */
#include "core/edit_checkpoints.h"

#include <exception>

namespace vellora {

std::vector<int> restore_edit_checkpoints(const std::vector<TrackPtr> &tracks,
                                          const std::function<const Json *(const Track *)> &checkpoint_of)
{
    std::vector<int> failed;
    for (std::size_t row = 0; row < tracks.size(); ++row) {
        const Json *state = checkpoint_of(tracks[row].get());
        if (!state)
            continue;
        // from_dict runs before the assignment, so a throw leaves the record unchanged.
        try {
            *tracks[row] = Track::from_dict(*state);
        } catch (const std::exception &) {
            failed.push_back(int(row));
        }
    }
    return failed;
}

} // namespace vellora
