/*
 * Holds either a success value or an error in one object. unexpected wraps an error so that a
 * constructor can tell it apart from a value. expected keeps the value at variant index 0 and the
 * error at index 1. The void specialisation keeps only an optional error, so an empty optional
 * means success. Callers read the state with has_value() or operator bool before asking for
 * value() or error().
 */
#pragma once
// A minimal stand-in for std::expected, used only by compilers whose standard library lacks it
// (the clang used for fuzz targets). It offers the subset of the interface this project uses.
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace kavra::pengganti {

template <class E>
class unexpected {
 public:
  explicit unexpected(E e) : e_(std::move(e)) {}
  const E& error() const& { return e_; }
  E& error() & { return e_; }
  E&& error() && { return std::move(e_); }

 private:
  E e_;
};

template <class T, class E>
class expected {
 public:
  expected() requires std::is_default_constructible_v<T> : v_(std::in_place_index<0>) {}
  // The constraints keep this forwarding constructor from taking another expected or an
  // unexpected. Those go to the copy/move constructors or the error constructor instead of being
  // turned into a T.
  template <class U = T>
  requires std::is_constructible_v<T, U&&> &&(!std::is_same_v<std::remove_cvref_t<U>, expected>)&&(
      !std::is_same_v<std::remove_cvref_t<U>, unexpected<E>>)expected(U&& u)
      : v_(std::in_place_index<0>, std::forward<U>(u)) {}
  expected(unexpected<E> u) : v_(std::in_place_index<1>, std::move(u).error()) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  // value() and operator* go through std::get, so on an error state they throw
  // std::bad_variant_access.
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return std::get<0>(v_); }
  const T& operator*() const& { return std::get<0>(v_); }
  T&& operator*() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  E& error() & { return std::get<1>(v_); }
  const E& error() const& { return std::get<1>(v_); }
  E&& error() && { return std::get<1>(std::move(v_)); }
  template <class U>
  T value_or(U&& u) const& {
    // Returns a copy of the held value, or the fallback converted to T with static_cast.
    return has_value() ? value() : static_cast<T>(std::forward<U>(u));
  }

 private:
  std::variant<T, E> v_;
};

template <class E>
class expected<void, E> {
 public:
  expected() = default;
  expected(unexpected<E> u) : e_(std::move(u).error()) {}
  bool has_value() const { return !e_.has_value(); }
  explicit operator bool() const { return has_value(); }
  void value() const {}
  void operator*() const {}
  E& error() & { return *e_; }
  const E& error() const& { return *e_; }
  E&& error() && { return std::move(*e_); }

 private:
  std::optional<E> e_;
};

}  // namespace kavra::pengganti
