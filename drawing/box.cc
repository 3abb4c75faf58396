// Boxes and their tests (see box.h).
#include "drawing/box.h"

#include <algorithm>
#include <utility>

namespace nms::drawing {

double OverlapArea(const Box& a, const Box& b) {
  const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
  const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
  // Both signs are tested before multiplying, since boxes apart both ways give two negative
  // factors: {0,0,2,2} and {3,3,4,4} give -1 * -1 = 1.
  return w > 0 && h > 0 ? w * h : 0.0;
}

bool Overlap(const Box& a, const Box& b) { return OverlapArea(a, b) > 0; }

bool Within(const Box& inner, const Box& outer) {
  return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 &&
         inner.y1 <= outer.y1;
}

double Beyond(const Box& box, const Box& frame) {
  return (box.x1 - box.x0) * (box.y1 - box.y0) - OverlapArea(box, frame);
}

Box Grown(const Box& box, double margin) {
  return {box.x0 - margin, box.y0 - margin, box.x1 + margin, box.y1 + margin};
}

bool SegmentMeets(double ax, double ay, double bx, double by, const Box& box) {
  double lo = 0, hi = 1;
  const double d[2] = {bx - ax, by - ay};
  const double start[2] = {ax, ay};
  const double min[2] = {box.x0, box.y0};
  const double max[2] = {box.x1, box.y1};
  for (int k = 0; k < 2; ++k) {
    // With no movement along this axis there is nothing to divide by: the whole segment is in the
    // slab or outside it.
    if (d[k] == 0) {
      if (start[k] < min[k] || start[k] > max[k]) return false;
      continue;
    }
    double t0 = (min[k] - start[k]) / d[k];
    double t1 = (max[k] - start[k]) / d[k];
    // A segment running towards lower coordinates reaches the max side first.
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    // From (-1, 0.9) to (0.05, 3) against {0,0,2,1}, x is entered at 0.95 but y left at 0.05, so
    // they miss. Equality passes, as a touch counts.
    if (lo > hi) return false;
  }
  return true;
}

}  // namespace nms::drawing
