#pragma once
// The number of fields of an aggregate, for the tables of parameters and
// results to check that no field of a run or of its metrics lacks its row.

#include <cstddef>

namespace ringjump {

namespace detail {
struct TAnyField {
  template <typename T>
  operator T() const;  // NOLINT(google-explicit-constructor): stands for any field
};
}  // namespace detail

template <typename T, typename... A>
constexpr std::size_t FieldCount() {
  if constexpr (requires { T{A{}..., detail::TAnyField{}}; })
    return FieldCount<T, A..., detail::TAnyField>();
  else
    return sizeof...(A);
}

}  // namespace ringjump
