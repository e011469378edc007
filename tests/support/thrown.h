#pragma once

// The one shape for "this must fail with that error": the error an action throws, checked by the
// caller, instead of try { action; ADD_FAILURE(); } catch (const E &) { ... } at every place.

#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <typeinfo>
#include <utility>

namespace vellora::test {

// The error of type E that `action` throws; nothing, and a failure of the running test, when it
// returns normally. An error of another type passes through (gtest reports it).
template <typename E, typename Action> std::optional<E> thrown(Action &&action)
{
    try {
        std::forward<Action>(action)();
    } catch (const E &error) {
        return error;
    }
    ADD_FAILURE() << "expected an error of type " << typeid(E).name() << ", but nothing was thrown";
    return std::nullopt;
}

// The message of that error, or a text no message equals when nothing was thrown.
template <typename E, typename Action> QString thrown_message(Action &&action)
{
    const std::optional<E> error = thrown<E>(std::forward<Action>(action));
    return error ? error->message() : QStringLiteral("<nothing was thrown>");
}

} // namespace vellora::test
