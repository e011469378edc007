/*
 * Keeps the playback position across calls. In continuous mode the next or previous track is found
 * from where the current item sits in the caller's list. Shuffle mode keeps its own shuffled cycle
 * and an index into it, plus a next cycle drawn ahead of time that peek_next fills and next_track
 * adopts. Callers pass the current list and track on every call; when the stored position no
 * longer points at that track, a cycle starting from it is built. Changing the order mode through
 * configure discards the cycle.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

namespace vellora {

// Which track plays after, or before, the current one: continuous or shuffle order with repeat
// "off", "all" or "one". Items are compared by identity (for shared pointers: the same object),
// never by value. In shuffle order every track plays once per cycle; a new cycle never opens with
// the track that has just ended.
template <typename Item> class PlaybackOrder
{
public:
    using Tracks = std::vector<Item>;
    using Random = std::mt19937_64;

    // Seeded from the system's random device; the other constructor takes a generator, so a
    // shuffle can be repeated.
    PlaybackOrder() : random_(std::random_device{}()) {}
    explicit PlaybackOrder(Random random) : random_(std::move(random)) {}

    const QString &order_mode() const { return order_mode_; }
    const QString &repeat_mode() const { return repeat_mode_; }

    void configure(const QString &order, const QString &repeat)
    {
        // Unknown values fall back to "continuous" and "off".
        const QString new_order = order == u"shuffle" ? order : QStringLiteral("continuous");
        const QString new_repeat = (repeat == u"all" || repeat == u"one") ? repeat : QStringLiteral("off");
        // Only a change of order discards the shuffle cycle; changing repeat alone keeps it.
        if (new_order != order_mode_)
            reset();
        order_mode_ = new_order;
        repeat_mode_ = new_repeat;
    }

    void reset()
    {
        shuffle_order_.clear();
        pending_cycle_.clear();
        shuffle_position_ = -1;
    }

    // The current track opens the new cycle at position 0, and every other track follows once in
    // random order. In continuous mode this only clears the state.
    void begin(const Tracks &tracks, const Item &current)
    {
        reset();
        if (!shuffling())
            return;
        Tracks rest;
        for (const Item &item : tracks) {
            if (!(item == current))
                rest.push_back(item);
        }
        shuffle(rest);
        shuffle_order_.push_back(current);
        shuffle_order_.insert(shuffle_order_.end(), rest.begin(), rest.end());
        shuffle_position_ = 0;
    }

    std::optional<Item> peek_next(const Tracks &tracks, const std::optional<Item> &current, bool automatic)
    {
        if (tracks.empty() || !current)
            return std::nullopt;
        // Repeat "one" replays the track only when playback advances by itself; a skip by the user
        // still moves on.
        if (automatic && repeat_mode_ == u"one")
            return current;
        if (shuffling()) {
            ensure_position(tracks, *current);
            if (shuffle_position_ + 1 < qsizetype(shuffle_order_.size()))
                return shuffle_order_[shuffle_position_ + 1];
            // At the end of the cycle the next one is drawn once and kept, so repeated peeks
            // return the same track and next_track later adopts that cycle. This branch consults
            // repeat_mode_ only for "one".
            if (pending_cycle_.empty())
                pending_cycle_ = draw_cycle(tracks, *current);
            return pending_cycle_.empty() ? std::nullopt : std::optional<Item>(pending_cycle_.front());
        }
        const qsizetype i = identity_index(tracks, current);
        // If the current track is no longer in the list, playback restarts at the first track.
        if (i < 0)
            return tracks.front();
        if (i + 1 < qsizetype(tracks.size()))
            return tracks[i + 1];
        return repeat_mode_ == u"all" ? std::optional<Item>(tracks.front()) : std::nullopt;
    }

    std::optional<Item> next_track(const Tracks &tracks, const std::optional<Item> &current, bool automatic)
    {
        const std::optional<Item> result = peek_next(tracks, current, automatic);
        // Peeking and advancing are separate so the position moves only when a track is actually
        // taken. Repeat "one" on automatic advance leaves the position where it is.
        if (result && shuffling() && !(automatic && repeat_mode_ == u"one")) {
            if (shuffle_position_ + 1 < qsizetype(shuffle_order_.size())) {
                ++shuffle_position_;
            } else {
                // The cycle drawn ahead becomes the order, with its first track at position 0.
                shuffle_order_ = std::move(pending_cycle_);
                pending_cycle_.clear();
                shuffle_position_ = 0;
            }
        }
        return result;
    }

    std::optional<Item> previous_track(const Tracks &tracks, const std::optional<Item> &current)
    {
        if (tracks.empty())
            return std::nullopt;
        if (!current)
            return tracks.front();
        if (shuffling()) {
            ensure_position(tracks, *current);
            // Steps back only within the cycle. At its start the current track is returned (it
            // restarts) rather than a track from the previous cycle.
            if (shuffle_position_ > 0)
                return shuffle_order_[--shuffle_position_];
            return current;
        }
        const qsizetype i = identity_index(tracks, current);
        // At the first track, or when the current track is not in the list, repeat "all" wraps to
        // the last track; otherwise the first track is returned.
        if (i <= 0)
            return repeat_mode_ == u"all" ? tracks.back() : tracks.front();
        return tracks[i - 1];
    }

    // For tests and diagnostics.
    const Tracks &shuffle_order() const { return shuffle_order_; }
    qsizetype shuffle_position() const { return shuffle_position_; }

private:
    bool shuffling() const { return order_mode_ == u"shuffle"; }

    static qsizetype identity_index(const Tracks &tracks, const std::optional<Item> &current)
    {
        if (!current)
            return -1;
        const auto it = std::find(tracks.begin(), tracks.end(), *current);
        return it == tracks.end() ? -1 : qsizetype(it - tracks.begin());
    }

    void ensure_position(const Tracks &tracks, const Item &current)
    {
        // The position counts as valid only while it still points at the current track. After the
        // caller plays another track directly, a new cycle starts from that track.
        const bool valid = shuffle_position_ >= 0 && shuffle_position_ < qsizetype(shuffle_order_.size()) &&
                           shuffle_order_[shuffle_position_] == current;
        if (!valid)
            begin(tracks, current);
    }

    // Fisher-Yates with the object's own generator.
    void shuffle(Tracks &items)
    {
        // For 3 items, i=3 swaps the last item with any of indexes 0..2, then i=2 swaps index 1
        // with 0 or 1.
        for (std::size_t i = items.size(); i > 1; --i) {
            std::uniform_int_distribution<std::size_t> pick(0, i - 1);
            std::swap(items[i - 1], items[pick(random_)]);
        }
    }

    Tracks draw_cycle(const Tracks &tracks, const Item &current)
    {
        Tracks cycle = tracks;
        shuffle(cycle);
        // Moves the just-ended track out of first place by swapping it with the next different
        // item, so it is not heard twice in a row. A one-item list, or one whose items all equal
        // it, stays as it is.
        if (cycle.size() > 1 && cycle.front() == current) {
            const auto other = std::find_if(cycle.begin() + 1, cycle.end(),
                                            [&](const Item &item) { return !(item == current); });
            if (other != cycle.end())
                std::iter_swap(cycle.begin(), other);
        }
        return cycle;
    }

    QString order_mode_ = QStringLiteral("continuous");
    QString repeat_mode_ = QStringLiteral("off");
    Random random_;
    Tracks shuffle_order_;
    qsizetype shuffle_position_ = -1;
    Tracks pending_cycle_;
};

} // namespace vellora
