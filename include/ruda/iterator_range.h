// A pair of iterators usable as a range in a range-based for loop.
#ifndef RUDA_ITERATOR_RANGE_H
#define RUDA_ITERATOR_RANGE_H

#include <iterator>
#include <type_traits>
#include <utility>

namespace ruda {

template <typename IteratorT>
class iterator_range {
public:
  iterator_range(IteratorT beginIt, IteratorT endIt)
      : beginIt(std::move(beginIt)), endIt(std::move(endIt)) {}
  template <typename Container>
  requires(!std::is_same_v<std::remove_cvref_t<Container>, iterator_range>)
      iterator_range(Container &&c)
      : beginIt(std::begin(c)), endIt(std::end(c)) {}

  IteratorT begin() const { return beginIt; }
  IteratorT end() const { return endIt; }
  bool empty() const { return beginIt == endIt; }

private:
  IteratorT beginIt, endIt;
};

template <typename T>
iterator_range<T> make_range(T x, T y) {
  return iterator_range<T>(std::move(x), std::move(y));
}
template <typename T>
iterator_range<T> make_range(std::pair<T, T> p) {
  return iterator_range<T>(std::move(p.first), std::move(p.second));
}

namespace detail {
/// Marks the range adaptors that own a temporary range they were given.
struct owning_range_tag {};

/// An adaptor over a range passed as a temporary: the range is kept inside,
/// so iterating does not read a destroyed object. `make(range)` gives the
/// adapted iterator_range. (Adaptors over lvalue ranges return a plain
/// iterator_range instead.)
template <typename R, typename MakeFn>
class owning_range : public owning_range_tag {
public:
  owning_range(R &&range, MakeFn make) : range(std::move(range)), make(std::move(make)) {}
  auto begin() { return make(range).begin(); }
  auto end() { return make(range).end(); }
  bool empty() { return !(begin() != end()); }

private:
  R range;
  MakeFn make;
};

/// `make(range)` for an lvalue range; an owning_range for a temporary.
template <typename Range, typename MakeFn>
auto adaptRange(Range &&range, MakeFn make) {
  if constexpr (std::is_lvalue_reference_v<Range>)
    return make(range);
  else
    return owning_range<std::remove_cvref_t<Range>, MakeFn>(std::move(range), std::move(make));
}
}  // namespace detail

}  // namespace ruda

#endif  // RUDA_ITERATOR_RANGE_H
