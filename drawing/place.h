// Internal to the suite: not installed.
//
// The greedy label placer: labels are placed one at a time, in the order of
// their importance, each at the first of its places that is free, and what
// is placed becomes an obstacle for the labels after it (index.h files the
// obstacles). The caller says what a place costs: 0 free, more the worse,
// +infinity never.
#ifndef NMS_DRAWING_PLACE_H_
#define NMS_DRAWING_PLACE_H_

#include <cmath>
#include <cstddef>

namespace nms::drawing {

// ChoosePlace: the place a label takes among `places` tried in order: the
// first whose cost(k) is 0, else the one of least cost (the first of equal
// ones); cost is not asked after a free place. Returns -1 when there is no
// place or every cost is +infinity.
//   places  in  the number of places.
//   cost    in  a callable, cost(k) for k = 0 .. places - 1, at least 0.
template <typename Cost>
int ChoosePlace(int places, Cost cost) {
  int best = -1;
  double best_cost = HUGE_VAL;
  for (int k = 0; k < places; ++k) {
    const double c = cost(k);
    if (c == 0) return k;
    if (c < best_cost) {
      best = k;
      best_cost = c;
    }
  }
  return best;
}

}  // namespace nms::drawing

#endif  // NMS_DRAWING_PLACE_H_
