#pragma once

#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>

namespace vantrel {

// Why a call failed, ready to become a failed ErrorOr of any kind: `return Failure(error);`.
// A failure always has a reason: an empty one is taken for an input/output error.
struct Failure {
    explicit Failure(std::error_code why)
        : error(why ? why : std::make_error_code(std::errc::io_error)) {}
    std::error_code error;
};

// What a call that can fail gives back: its value, or the reason there is none, so that
// the reason travels with the result and no caller asks the system afterwards.
template <typename T = void>
class ErrorOr {
  public:
    template <typename U = T,
              typename = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                          !std::is_same_v<std::remove_cvref_t<U>, ErrorOr> &&
                                          !std::is_same_v<std::remove_cvref_t<U>, Failure>>>
    ErrorOr(U&& value)  // NOLINT(google-explicit-constructor)
        : value_(std::forward<U>(value)) {}
    ErrorOr(Failure failure)  // NOLINT(google-explicit-constructor)
        : error_(failure.error) {}
    static ErrorOr Failed(std::error_code error) { return ErrorOr(Failure(error)); }

    explicit operator bool() const { return value_.has_value(); }
    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    // Empty on success.
    const std::error_code& error() const { return error_; }

  private:
    std::optional<T> value_;
    std::error_code error_;
};

// A call that gives nothing back but whether it worked.
template <>
class ErrorOr<void> {
  public:
    ErrorOr() = default;
    ErrorOr(Failure failure)  // NOLINT(google-explicit-constructor)
        : error_(failure.error) {}
    static ErrorOr Failed(std::error_code error) { return ErrorOr(Failure(error)); }

    explicit operator bool() const { return !error_; }
    // Empty on success.
    const std::error_code& error() const { return error_; }

  private:
    std::error_code error_;
};

}  // namespace vantrel
