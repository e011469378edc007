#pragma once
// JSON from files, tags, packages and drags is parsed with a bound on its nesting. A value nested
// thousands deep parses fine, but copying, printing or comparing it recurses once per level and
// exhausts the stack; everything this program stores is a few levels deep.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

inline constexpr int MAX_JSON_DEPTH = 64;

namespace json_detail {

// Builds the document as the parser reports it, refusing containers deeper than `max_depth`.
template <typename J> class BoundedBuilder : public nlohmann::json_sax<J>
{
public:
    using number_integer_t = typename J::number_integer_t;
    using number_unsigned_t = typename J::number_unsigned_t;
    using number_float_t = typename J::number_float_t;
    using string_t = typename J::string_t;
    using binary_t = typename J::binary_t;

    explicit BoundedBuilder(int max_depth) : max_depth_(max_depth) {}

    bool null() override { return add(J(nullptr)); }
    bool boolean(bool value) override { return add(J(value)); }
    bool number_integer(number_integer_t value) override { return add(J(value)); }
    bool number_unsigned(number_unsigned_t value) override { return add(J(value)); }
    bool number_float(number_float_t value, const string_t &) override { return add(J(value)); }
    bool string(string_t &value) override { return add(J(std::move(value))); }
    bool binary(binary_t &value) override { return add(J::binary(std::move(value))); }
    bool start_object(std::size_t) override { return open(J::object()); }
    bool key(string_t &name) override
    {
        key_ = std::move(name);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(J::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }

    bool too_deep() const { return too_deep_; }
    J take_root() { return std::move(root_); }

    // After a failed parse: removes every container still open below `keep_depth` levels (a
    // container open at the top level has depth 1), so that only values read to their end stay.
    // False when the root itself had to go.
    bool drop_unfinished_below(int keep_depth)
    {
        for (std::size_t level = 0; level < open_.size(); ++level) {
            if (int(level) + 1 <= keep_depth)
                continue;
            if (level == 0)
                return false;
            J &parent = *open_[level - 1].value;
            if (parent.is_array())
                parent.erase(parent.size() - 1);
            else
                parent.erase(open_[level].key);
            break;
        }
        open_.clear();
        return !root_.is_discarded();
    }

private:
    struct Open
    {
        J *value;
        string_t key; // its member name in the parent object
    };

    J *place(J &&value)
    {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        J &parent = *open_.back().value;
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        J &slot = parent[key_];
        slot = std::move(value);
        return &slot;
    }
    bool add(J &&value)
    {
        place(std::move(value));
        return true;
    }
    bool open(J &&container)
    {
        if (int(open_.size()) >= max_depth_) {
            too_deep_ = true;
            return false;
        }
        const bool in_object = !open_.empty() && open_.back().value->is_object();
        string_t key = in_object ? key_ : string_t();
        J *placed = place(std::move(container));
        open_.push_back({placed, std::move(key)});
        return true;
    }
    bool close()
    {
        open_.pop_back();
        return true;
    }

    int max_depth_;
    bool too_deep_ = false;
    J root_ = J(nlohmann::detail::value_t::discarded);
    std::vector<Open> open_;
    string_t key_;
};

} // namespace json_detail

// The value of a whole JSON text, or a discarded value when the text is not valid JSON or nests
// deeper than `max_depth`.
template <typename J> J parse_bounded_json(std::string_view text, int max_depth = MAX_JSON_DEPTH)
{
    json_detail::BoundedBuilder<J> builder(max_depth);
    if (!J::sax_parse(text.begin(), text.end(), &builder))
        return J(nlohmann::detail::value_t::discarded);
    return builder.take_root();
}

// What a damaged JSON text still holds: the values read to their end before the first error (or
// the first container nested too deep). Containers still open at the error are kept up to
// `keep_depth` levels with what they held so far; deeper ones are dropped whole. `complete` tells
// whether the text was read to its end without error; the result is discarded when nothing usable
// was read.
template <typename J>
J parse_json_prefix(std::string_view text, int keep_depth, bool &complete, int max_depth = MAX_JSON_DEPTH)
{
    json_detail::BoundedBuilder<J> builder(max_depth);
    complete = J::sax_parse(text.begin(), text.end(), &builder);
    if (!complete && !builder.drop_unfinished_below(keep_depth))
        return J(nlohmann::detail::value_t::discarded);
    return builder.take_root();
}

} // namespace vellora
