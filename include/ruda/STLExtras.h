// Range adaptors and algorithms over whole ranges: the small vocabulary the
// IR and the passes use instead of begin/end pairs (function_ref, enumerate,
// zip, interleave, map_range, make_early_inc_range, seq, ...).
#ifndef RUDA_STLEXTRAS_H
#define RUDA_STLEXTRAS_H

#include "ruda/Compiler.h"
#include "ruda/iterator_range.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <numeric>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ruda {

//===----------------------------------------------------------------------===//
// function_ref
//===----------------------------------------------------------------------===//

template <typename Fn>
class function_ref;

/// A non-owning reference to a callable. It must not outlive the callable it
/// was made from, so it is for parameters, not for storage.
template <typename Ret, typename... Params>
class function_ref<Ret(Params...)> {
public:
  // An empty function_ref, like one made from nullptr, has a null callback. Test it with the bool
  // conversion before calling, since operator() does not check.
  function_ref() = default;
  function_ref(std::nullptr_t) {}

  // The first condition keeps this template from taking a function_ref argument, so copying one
  // copies its two fields rather than pointing at the other function_ref object.
  // remove_reference_t keeps a const on the callable, so callbackFn casts the address back to the
  // type it came from.
  template <typename Callable>
  requires(!std::is_same_v<std::remove_cvref_t<Callable>, function_ref> &&
           std::is_invocable_r_v<Ret, Callable &, Params...>) function_ref(Callable &&callable)
      : callback(callbackFn<std::remove_reference_t<Callable>>),
        callable(reinterpret_cast<intptr_t>(std::addressof(callable))) {}

  // Calls go through the stored function pointer, with the callable's address as an extra first
  // argument. The constness is shallow: a const function_ref can still call a callable that
  // changes its own state.
  Ret operator()(Params... params) const {
    return callback(callable, std::forward<Params>(params)...);
  }

  explicit operator bool() const { return callback != nullptr; }

private:
  // One instance exists per callable type. It is where the erased type comes back: the constructor
  // picks the instance, and callback then has the same signature for every Callable.
  template <typename Callable>
  static Ret callbackFn(intptr_t callable, Params... params) {
    return (*reinterpret_cast<Callable *>(callable))(std::forward<Params>(params)...);
  }

  Ret (*callback)(intptr_t callable, Params... params) = nullptr;
  intptr_t callable = 0;
};

//===----------------------------------------------------------------------===//
// Helpers
//===----------------------------------------------------------------------===//

namespace detail {
using std::begin;
using std::end;

// The using-declarations above let the unqualified begin find std::begin, for arrays and types
// with a begin() member, and also a free begin in the range's own namespace through
// argument-dependent lookup.
template <typename Range>
constexpr auto adl_begin(Range &&range) -> decltype(begin(std::forward<Range>(range))) {
  return begin(std::forward<Range>(range));
}
template <typename Range>
constexpr auto adl_end(Range &&range) -> decltype(end(std::forward<Range>(range))) {
  return end(std::forward<Range>(range));
}

// Declaring the range as Range & gives the iterator type of an lvalue, which matches how the
// adaptors call adl_begin on a named range.
template <typename Range>
using IterOfRange = decltype(adl_begin(std::declval<Range &>()));
template <typename Range>
using ValueOfRange = std::remove_cvref_t<decltype(*adl_begin(std::declval<Range &>()))>;

// Chosen when T has no rbegin() member, as with a built-in array; the specialization below wins
// when the expression compiles. reverse() branches on it.
template <typename T, typename = void>
struct HasRBegin : std::false_type {};
template <typename T>
struct HasRBegin<T, std::void_t<decltype(std::declval<T &>().rbegin())>> : std::true_type {};
}  // namespace detail

using detail::adl_begin;
using detail::adl_end;

//===----------------------------------------------------------------------===//
// Iterator adaptors
//===----------------------------------------------------------------------===//

/// An iterator applying `fn` to each element on dereference.
template <typename ItTy, typename FuncTy>
class mapped_iterator {
public:
  using iterator_category = std::input_iterator_tag;
  using reference = decltype(std::declval<const FuncTy &>()(*std::declval<ItTy &>()));
  using value_type = std::remove_cvref_t<reference>;
  using difference_type = std::ptrdiff_t;
  using pointer = void;

  // A default-constructed iterator holds no function, so it may be assigned to but not
  // dereferenced.
  mapped_iterator() = default;
  mapped_iterator(ItTy it, FuncTy fn) : it(std::move(it)), fn(std::move(fn)) {}

  // Nothing is cached: fn runs again on each dereference, so reading the same position twice calls
  // it twice. It is called through a const reference, so a mutable lambda does not fit.
  reference operator*() const { return (*fn)(*it); }
  mapped_iterator &operator++() {
    ++it;
    return *this;
  }
  mapped_iterator operator++(int) {
    mapped_iterator tmp = *this;
    ++it;
    return tmp;
  }
  // Only the position counts. Functions are not compared, and lambdas could not be.
  bool operator==(const mapped_iterator &other) const { return it == other.it; }
  const ItTy &getCurrent() const { return it; }

private:
  ItTy it{};
  // Wrapped in optional so that lambdas (not assignable) still give an
  // assignable iterator.
  std::optional<FuncTy> fn;
};

template <typename ItTy, typename FuncTy>
mapped_iterator<ItTy, FuncTy> map_iterator(ItTy it, FuncTy fn) {
  return mapped_iterator<ItTy, FuncTy>(std::move(it), std::move(fn));
}

/// A range whose elements are `fn(x)` for each x of `range`, computed lazily.
template <typename Range, typename FuncTy>
auto map_range(Range &&range, FuncTy fn) {
  // fn is captured by copy, and each of the two iterators gets its own copy, so state kept inside
  // the functor is not shared between them. Anything fn captured by reference must live as long as
  // the range is in use.
  return detail::adaptRange(std::forward<Range>(range), [fn](auto &r) {
    return make_range(map_iterator(adl_begin(r), fn), map_iterator(adl_end(r), fn));
  });
}

template <typename Range>
auto make_first_range(Range &&range) {
  // The parentheses matter: with decltype(auto), `(entry.first)` yields a reference to the member,
  // where `entry.first` would yield a copy. The auto & parameter needs a range whose elements are
  // lvalues.
  return map_range(std::forward<Range>(range),
                   [](auto &entry) -> decltype(auto) { return (entry.first); });
}
template <typename Range>
auto make_second_range(Range &&range) {
  return map_range(std::forward<Range>(range),
                   [](auto &entry) -> decltype(auto) { return (entry.second); });
}

/// An iterator that steps past the current element as it is dereferenced, so
/// the loop body may erase the element it is looking at.
template <typename ItTy>
class early_inc_iterator {
public:
  using iterator_category = std::input_iterator_tag;
  using reference = decltype(*std::declval<ItTy &>());
  using value_type = std::remove_cvref_t<reference>;
  using difference_type = std::ptrdiff_t;
  using pointer = void;

  early_inc_iterator() = default;
  explicit early_inc_iterator(ItTy it) : it(std::move(it)) {}

  // The iterator has moved on before the caller sees the element. Over a list a, b, c the first
  // dereference returns a and leaves the iterator at b, so erasing a does no harm, while erasing b
  // from the body would invalidate it. Dereference exactly once per step, because a second read
  // returns the next element.
  reference operator*() { return *it++; }
  // Does nothing on purpose, as the dereference already advanced. A loop that skips the
  // dereference would therefore make no progress.
  early_inc_iterator &operator++() { return *this; }
  bool operator==(const early_inc_iterator &other) const { return it == other.it; }

private:
  ItTy it{};
};

template <typename Range>
auto make_early_inc_range(Range &&range) {
  return detail::adaptRange(std::forward<Range>(range), [](auto &r) {
    using It = decltype(adl_begin(r));
    // The end is taken once, up front, so the container's end iterator must stay valid when
    // elements are erased, as it does for std::list.
    return make_range(early_inc_iterator<It>(adl_begin(r)), early_inc_iterator<It>(adl_end(r)));
  });
}

/// An iterator that skips the elements for which `pred` is false.
template <typename ItTy, typename PredTy>
class filter_iterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using reference = decltype(*std::declval<ItTy &>());
  using value_type = std::remove_cvref_t<reference>;
  using difference_type = std::ptrdiff_t;
  using pointer = void;

  filter_iterator() = default;
  filter_iterator(ItTy it, ItTy end, PredTy pred)
      : it(std::move(it)), end(std::move(end)), pred(std::move(pred)) {
    // Moves to the first match at once, so an iterator rests either on an accepted element or on
    // the end. This means pred may already run while the range is being built.
    skip();
  }
  reference operator*() const { return *it; }
  // With elements 1, 2, 3, 4 and a predicate for even numbers, construction stops at 2, the first
  // increment at 4 and the next at the end.
  filter_iterator &operator++() {
    ++it;
    skip();
    return *this;
  }
  filter_iterator operator++(int) {
    filter_iterator tmp = *this;
    ++*this;
    return tmp;
  }
  bool operator==(const filter_iterator &other) const { return it == other.it; }

private:
  void skip() {
    // The end test must come first, since it keeps pred from being given a dereferenced end
    // iterator.
    while (it != end && !(*pred)(*it))
      ++it;
  }
  // Each iterator carries the end of the underlying range, because skip() has to know where to
  // stop when no later element matches.
  ItTy it{}, end{};
  std::optional<PredTy> pred;
};

template <typename Range, typename PredTy>
auto make_filter_range(Range &&range, PredTy pred) {
  return detail::adaptRange(std::forward<Range>(range), [pred](auto &r) {
    using It = decltype(adl_begin(r));
    auto b = adl_begin(r);
    auto e = adl_end(r);
    // The second iterator starts with it equal to end, so its skip() stops immediately and never
    // calls pred.
    return make_range(filter_iterator<It, PredTy>(b, e, pred),
                      filter_iterator<It, PredTy>(e, e, pred));
  });
}

//===----------------------------------------------------------------------===//
// enumerate and zip
//===----------------------------------------------------------------------===//

/// One element of `enumerate`: its position and (a reference to) its value.
/// Supports structured bindings: `for (auto [i, v] : enumerate(r))`.
template <typename Ref>
class enumerate_result {
public:
  // Ref is whatever the underlying iterator's dereference returns. When that is a reference, val
  // refers to the element itself; when it is a value, val holds it.
  enumerate_result(size_t index, Ref value) : idx(index), val(std::forward<Ref>(value)) {}
  size_t index() const { return idx; }
  Ref value() const { return val; }

  // Called by structured bindings, together with the tuple_size and tuple_element specializations
  // at the end of the header. `auto [i, v]` copies the enumerate_result, but if Ref is a reference
  // v still names the original element, so writing to v changes the range.
  template <size_t I>
  decltype(auto) get() const {
    if constexpr (I == 0)
      return idx;
    else
      return static_cast<Ref>(val);
  }

private:
  size_t idx;
  Ref val;
};

template <typename ItTy>
class enumerate_iterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using reference = decltype(*std::declval<ItTy &>());
  using value_type = enumerate_result<reference>;
  using difference_type = std::ptrdiff_t;
  using pointer = void;

  enumerate_iterator() = default;
  enumerate_iterator(ItTy it, size_t index) : it(std::move(it)), index(index) {}

  value_type operator*() const { return value_type(index, *it); }
  enumerate_iterator &operator++() {
    ++it;
    ++index;
    return *this;
  }
  enumerate_iterator operator++(int) {
    enumerate_iterator tmp = *this;
    ++*this;
    return tmp;
  }
  // The index is left out of the comparison, which lets enumerate() build the end iterator with
  // index 0 without knowing the length.
  bool operator==(const enumerate_iterator &other) const { return it == other.it; }

private:
  ItTy it{};
  size_t index = 0;
};

/// Pairs each element of `range` with its position, starting at 0.
template <typename Range>
auto enumerate(Range &&range) {
  return detail::adaptRange(std::forward<Range>(range), [](auto &r) {
    using It = decltype(adl_begin(r));
    return make_range(enumerate_iterator<It>(adl_begin(r), 0),
                      enumerate_iterator<It>(adl_end(r), 0));
  });
}

template <typename... Iters>
class zip_iterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = std::tuple<decltype(*std::declval<Iters &>())...>;
  using reference = value_type;
  using difference_type = std::ptrdiff_t;
  using pointer = void;

  zip_iterator() = default;
  explicit zip_iterator(Iters... its) : its(std::move(its)...) {}

  value_type operator*() const {
    // Naming value_type keeps the references that dereferencing returns. std::make_tuple would
    // decay them and copy the elements.
    return std::apply([](const auto &...it) { return value_type(*it...); }, its);
  }
  zip_iterator &operator++() {
    // The comma fold advances every component, from left to right. Because a loop stops once any
    // component reaches its end, no component is pushed past its own end.
    std::apply([](auto &...it) { (++it, ...); }, its);
    return *this;
  }
  zip_iterator operator++(int) {
    zip_iterator tmp = *this;
    ++*this;
    return tmp;
  }
  /// Equal as soon as any component is equal, so iteration stops at the end
  /// of the shortest range.
  bool operator==(const zip_iterator &other) const {
    return anyEqual(other, std::index_sequence_for<Iters...>());
  }

private:
  template <size_t... Is>
  bool anyEqual(const zip_iterator &other, std::index_sequence<Is...>) const {
    // For ranges of lengths 3 and 5, the first component matches its end after three steps and the
    // fold gives true, although the second still has two elements left.
    return ((std::get<Is>(its) == std::get<Is>(other.its)) || ...);
  }
  std::tuple<Iters...> its;
};

/// Iterates over several ranges in step, yielding a tuple of references;
/// stops at the end of the shortest one.
template <typename... Ranges>
auto zip(Ranges &&...ranges) {
  // When every argument is an lvalue the ranges live in the caller, so plain iterator pairs are
  // enough and nothing needs to be stored.
  if constexpr ((std::is_lvalue_reference_v<Ranges> && ...)) {
    using Zip = zip_iterator<detail::IterOfRange<Ranges>...>;
    return make_range(Zip(adl_begin(ranges)...), Zip(adl_end(ranges)...));
  } else {
    // Some range is a temporary: keep all of them (by reference or value).
    auto make = [](auto &tuple) {
      // Takes the iterators from the stored tuple's elements rather than from the function's
      // parameters, so they point into the ranges that are being kept.
      return std::apply(
          [](auto &...r) {
            using Zip = zip_iterator<decltype(adl_begin(r))...>;
            return make_range(Zip(adl_begin(r)...), Zip(adl_end(r)...));
          },
          tuple);
    };
    // Ranges deduces to T & for an lvalue and to T for a temporary, so the tuple refers to the
    // first kind and takes over the second by move.
    return detail::owning_range<std::tuple<Ranges...>, decltype(make)>(
        std::tuple<Ranges...>(std::forward<Ranges>(ranges)...), make);
  }
}

/// Like zip, for ranges that must have the same length.
template <typename... Ranges>
auto zip_equal(Ranges &&...ranges) {
  // Measuring walks any range without random access from start to end before zip walks it again,
  // so single-pass ranges do not fit here.
  [[maybe_unused]] size_t sizes[] = {
      static_cast<size_t>(std::distance(adl_begin(ranges), adl_end(ranges)))...};
  for ([[maybe_unused]] size_t s : sizes)
    ruda_assert(s == sizes[0], "zip_equal over ranges of different lengths");
  // Forwarding waits until after the measurement, because zip may move from temporaries.
  return zip(std::forward<Ranges>(ranges)...);
}

//===----------------------------------------------------------------------===//
// Integer sequences, reversal, dropping
//===----------------------------------------------------------------------===//

template <typename T>
class seq_iterator {
public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = T;
  using reference = T;
  using difference_type = std::ptrdiff_t;
  using pointer = void;

  seq_iterator() = default;
  explicit seq_iterator(T value) : value(value) {}
  // Returns the number by value, as there is no stored element to refer to.
  T operator*() const { return value; }
  seq_iterator &operator++() {
    ++value;
    return *this;
  }
  seq_iterator operator++(int) {
    seq_iterator tmp = *this;
    ++value;
    return tmp;
  }
  seq_iterator &operator--() {
    --value;
    return *this;
  }
  bool operator==(const seq_iterator &other) const { return value == other.value; }

private:
  T value{};
};

/// The integers [begin, end); empty when end <= begin.
template <typename T>
requires std::is_integral_v<T> || std::is_enum_v<T> iterator_range<seq_iterator<T>> seq(T begin,
                                                                                        T end) {
  // Loops stop on equality, so an end below begin would be stepped away from rather than reached.
  // Clamping turns seq(5, 3) into the empty range [5, 5).
  if (end < begin)
    end = begin;
  return make_range(seq_iterator<T>(begin), seq_iterator<T>(end));
}
/// The integers [0, size).
template <typename T>
requires std::is_integral_v<T> iterator_range<seq_iterator<T>> seq(T size) {
  // A negative size gives an empty range through the clamp in the two-argument form.
  return seq(T(0), size);
}
/// The integers [begin, end].
template <typename T>
requires std::is_integral_v<T> iterator_range<seq_iterator<T>> seq_inclusive(T begin, T end) {
  // Returns early because the increment below would turn an end of begin - 1 into an empty range
  // but leave any smaller end behind begin.
  if (end < begin)
    return seq(begin, begin);
  // The stop value is end + 1: seq_inclusive(2, 4) stops at 5 after yielding 2, 3 and 4. That
  // value has to be representable in T.
  return make_range(seq_iterator<T>(begin), ++seq_iterator<T>(end));
}

/// The range in reverse order (through rbegin/rend where the container has
/// them, else through std::reverse_iterator).
template <typename Range>
auto reverse(Range &&range) {
  return detail::adaptRange(std::forward<Range>(range), [](auto &r) {
    // The two branches return different types, so the choice must be made at compile time. The
    // fallback swaps the ends, since a reverse iterator made from the end refers to the last
    // element, and it needs bidirectional iterators.
    if constexpr (detail::HasRBegin<std::remove_reference_t<decltype(r)>>::value)
      return make_range(r.rbegin(), r.rend());
    else
      return make_range(std::make_reverse_iterator(adl_end(r)),
                        std::make_reverse_iterator(adl_begin(r)));
  });
}

/// The range without its first `n` elements (all of them if it is shorter).
template <typename Range>
auto drop_begin(Range &&range, size_t n = 1) {
  return detail::adaptRange(std::forward<Range>(range), [n](auto &r) {
    auto b = adl_begin(r);
    auto e = adl_end(r);
    // Steps one at a time with an end check, so an n larger than the range stops at the end, and
    // forward iterators are enough.
    for (size_t i = 0; i < n && b != e; ++i)
      ++b;
    return make_range(b, e);
  });
}

/// The range without its last `n` elements (all of them if it is shorter).
template <typename Range>
auto drop_end(Range &&range, size_t n = 1) {
  return detail::adaptRange(std::forward<Range>(range), [n](auto &r) {
    auto b = adl_begin(r);
    size_t size = static_cast<size_t>(std::distance(b, adl_end(r)));
    auto newEnd = b;
    // The comparison guards the unsigned subtraction. With 5 elements and n = 2 the new end is 3
    // steps in; with 2 elements and n = 3, size - n would wrap, so 0 is used and the result is
    // empty.
    std::advance(newEnd, size > n ? size - n : 0);
    return make_range(b, newEnd);
  });
}

//===----------------------------------------------------------------------===//
// interleave
//===----------------------------------------------------------------------===//

/// Calls `eachFn` on every element and `betweenFn` between consecutive ones.
template <typename ForwardIterator, typename UnaryFunctor, typename NullaryFunctor>
requires std::is_invocable_v<NullaryFunctor &>
void interleave(ForwardIterator begin, ForwardIterator end, UnaryFunctor eachFn,
                NullaryFunctor betweenFn) {
  // An empty range calls neither function.
  if (begin == end)
    return;
  // Handling the first element before the loop lets each later one be preceded by betweenFn. Three
  // elements give three eachFn calls and two betweenFn calls, with no trailing separator.
  eachFn(*begin);
  ++begin;
  for (; begin != end; ++begin) {
    betweenFn();
    eachFn(*begin);
  }
}

template <typename Container, typename UnaryFunctor, typename NullaryFunctor>
requires std::is_invocable_v<NullaryFunctor &>
void interleave(const Container &c, UnaryFunctor eachFn, NullaryFunctor betweenFn) {
  interleave(adl_begin(c), adl_end(c), eachFn, betweenFn);
}

/// Calls `eachFn` on every element and prints `separator` to `os` between.
template <typename Container, typename StreamT, typename UnaryFunctor, typename Separator>
requires(!std::is_invocable_v<Separator &>) void interleave(const Container &c, StreamT &os,
                                                            UnaryFunctor eachFn,
                                                            const Separator &separator) {
  // Capturing by reference is fine because the lambda runs only during this call. The requires
  // clauses tell this overload from the iterator-pair one, which also takes four arguments, by
  // whether the last can be called with no arguments.
  interleave(adl_begin(c), adl_end(c), eachFn, [&] { os << separator; });
}

/// Prints every element to `os`, with `separator` between.
template <typename Container, typename StreamT, typename Separator>
requires(!std::is_invocable_v<Separator &> &&
         !std::is_invocable_v<StreamT &>) void interleave(const Container &c, StreamT &os,
                                                          const Separator &separator) {
  interleave(
      adl_begin(c), adl_end(c), [&](const auto &x) { os << x; }, [&] { os << separator; });
}

template <typename Container, typename StreamT>
void interleaveComma(const Container &c, StreamT &os) {
  // A string literal is not callable, so this picks the overload that prints the separator.
  interleave(c, os, ", ");
}
template <typename Container, typename StreamT, typename UnaryFunctor>
void interleaveComma(const Container &c, StreamT &os, UnaryFunctor eachFn) {
  interleave(c, os, eachFn, ", ");
}

//===----------------------------------------------------------------------===//
// Algorithms over whole ranges
//===----------------------------------------------------------------------===//

template <typename R, typename UnaryPredicate>
bool any_of(R &&range, UnaryPredicate p) {
  return std::any_of(adl_begin(range), adl_end(range), p);
}
// True for an empty range, as is none_of, whereas any_of gives false there.
template <typename R, typename UnaryPredicate>
bool all_of(R &&range, UnaryPredicate p) {
  return std::all_of(adl_begin(range), adl_end(range), p);
}
template <typename R, typename UnaryPredicate>
bool none_of(R &&range, UnaryPredicate p) {
  return std::none_of(adl_begin(range), adl_end(range), p);
}
// Returns an iterator into the range, or its end when nothing matches. Compare with the end before
// dereferencing, and do not pass a temporary container, whose elements would be gone once the full
// expression ends.
template <typename R, typename T>
auto find(R &&range, const T &value) {
  return std::find(adl_begin(range), adl_end(range), value);
}
template <typename R, typename UnaryPredicate>
auto find_if(R &&range, UnaryPredicate p) {
  return std::find_if(adl_begin(range), adl_end(range), p);
}
template <typename R, typename UnaryPredicate>
auto find_if_not(R &&range, UnaryPredicate p) {
  return std::find_if_not(adl_begin(range), adl_end(range), p);
}
// The result has the iterator's difference type, which is signed for standard iterators, so mind
// comparisons with size_t.
template <typename R, typename T>
auto count(R &&range, const T &value) {
  return std::count(adl_begin(range), adl_end(range), value);
}
template <typename R, typename UnaryPredicate>
auto count_if(R &&range, UnaryPredicate p) {
  return std::count_if(adl_begin(range), adl_end(range), p);
}
// A linear search from the front using ==.
template <typename R, typename E>
bool is_contained(R &&range, const E &element) {
  return std::find(adl_begin(range), adl_end(range), element) != adl_end(range);
}
// A braced list such as `is_contained({1, 2, 3}, x)` cannot deduce R in the overload above, so it
// needs this one.
template <typename T, typename E>
constexpr bool is_contained(std::initializer_list<T> set, const E &element) {
  for (const T &v : set)
    if (v == element)
      return true;
  return false;
}
// Needs random-access iterators and may reorder equal elements; use stable_sort where their
// original order matters.
template <typename R>
void sort(R &&range) {
  std::sort(adl_begin(range), adl_end(range));
}
// comp must be a strict weak ordering: it has to return false for equal elements, so use < rather
// than <=.
template <typename R, typename Compare>
void sort(R &&range, Compare comp) {
  std::sort(adl_begin(range), adl_end(range), comp);
}
template <typename R>
void stable_sort(R &&range) {
  std::stable_sort(adl_begin(range), adl_end(range));
}
template <typename R, typename Compare>
void stable_sort(R &&range, Compare comp) {
  std::stable_sort(adl_begin(range), adl_end(range), comp);
}
template <typename R>
bool is_sorted(R &&range) {
  return std::is_sorted(adl_begin(range), adl_end(range));
}
template <typename R, typename Compare>
bool is_sorted(R &&range, Compare comp) {
  return std::is_sorted(adl_begin(range), adl_end(range), comp);
}
// The output must already have room for every result, or be an inserting iterator such as
// std::back_inserter. Returns the position after the last result written.
template <typename R, typename OutputIt, typename UnaryFunction>
OutputIt transform(R &&range, OutputIt out, UnaryFunction fn) {
  return std::transform(adl_begin(range), adl_end(range), out, fn);
}
template <typename R, typename OutputIt>
OutputIt copy(R &&range, OutputIt out) {
  return std::copy(adl_begin(range), adl_end(range), out);
}
// Does not shrink the container. Kept elements move to the front in order, and the returned
// iterator marks their new end; what lies behind it has unspecified values. erase_if does both
// steps.
template <typename R, typename UnaryPredicate>
auto remove_if(R &&range, UnaryPredicate p) {
  return std::remove_if(adl_begin(range), adl_end(range), p);
}
// The range must already be sorted in the same order. In 1, 3, 3, 5 a search for 3 returns the
// position of the first 3, while upper_bound returns that of the 5; the end is returned when no
// element qualifies.
template <typename R, typename T>
auto lower_bound(R &&range, T &&value) {
  return std::lower_bound(adl_begin(range), adl_end(range), std::forward<T>(value));
}
// comp is called with the element first and the value second, so the two may have different types.
template <typename R, typename T, typename Compare>
auto lower_bound(R &&range, T &&value, Compare comp) {
  return std::lower_bound(adl_begin(range), adl_end(range), std::forward<T>(value), comp);
}
template <typename R, typename T>
auto upper_bound(R &&range, T &&value) {
  return std::upper_bound(adl_begin(range), adl_end(range), std::forward<T>(value));
}
// Returns an iterator, not a value, and the end for an empty range. Among equal maxima the first
// is returned.
template <typename R>
auto max_element(R &&range) {
  return std::max_element(adl_begin(range), adl_end(range));
}
template <typename R>
auto min_element(R &&range) {
  return std::min_element(adl_begin(range), adl_end(range));
}
template <typename L, typename R>
bool equal(L &&lhs, R &&rhs) {
  // Passing both ends makes ranges of different lengths compare unequal instead of reading past
  // the shorter one.
  return std::equal(adl_begin(lhs), adl_end(lhs), adl_begin(rhs), adl_end(rhs));
}
/// True when every element equals the first (also for an empty range).
template <typename R>
bool all_equal(R &&range) {
  auto b = adl_begin(range);
  auto e = adl_end(range);
  // The emptiness test must come first, as neither std::next(b) nor *b is valid on an empty range.
  // With one element the remaining range is empty and the result is true.
  return b == e || std::all_of(std::next(b), e, [&](const auto &x) { return x == *b; });
}
/// True when the range has exactly one element.
template <typename R>
bool hasSingleElement(R &&range) {
  auto b = adl_begin(range);
  auto e = adl_end(range);
  // Looks at most one step ahead, so it needs no size() and stays cheap on lists.
  return b != e && std::next(b) == e;
}
/// Erases from `container` every element satisfying `p`.
template <typename Container, typename UnaryPredicate>
void erase_if(Container &c, UnaryPredicate p) {
  // remove_if packs the kept elements at the front, then erase drops the tail in one go. If
  // nothing matches, the erased range is empty. Elements must be assignable, which rules out
  // std::map and std::set.
  c.erase(std::remove_if(c.begin(), c.end(), p), c.end());
}
/// Appends every element of `range` to `container`.
template <typename Container, typename Range>
void append_range(Container &c, Range &&range) {
  // For standard containers the range must not come from c itself, since insert requires iterators
  // that do not point into the container.
  c.insert(c.end(), adl_begin(range), adl_end(range));
}

}  // namespace ruda

// Structured-binding support for enumerate results.
template <typename Ref>
struct std::tuple_size<ruda::enumerate_result<Ref>> : std::integral_constant<size_t, 2> {};
// Element types for structured bindings, which must agree with what get<I>() returns: the index by
// value, and the element as Ref so that references are kept.
template <typename Ref>
struct std::tuple_element<0, ruda::enumerate_result<Ref>> {
  using type = size_t;
};
template <typename Ref>
struct std::tuple_element<1, ruda::enumerate_result<Ref>> {
  using type = Ref;
};

#endif  // RUDA_STLEXTRAS_H
