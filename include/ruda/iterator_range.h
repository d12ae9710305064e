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

}  // namespace ruda

#endif  // RUDA_ITERATOR_RANGE_H
