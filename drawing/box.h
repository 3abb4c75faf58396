// Internal to the suite: not installed.
//
// Rectangles of a picture's plane and the tests that label placement asks of
// them: whether two boxes overlap and by how much, whether a box lies inside
// a frame, and whether a straight segment meets a box. A box is closed; two
// boxes that share only an edge do not overlap.
#ifndef NMS_DRAWING_BOX_H_
#define NMS_DRAWING_BOX_H_

namespace nms::drawing {

// The box x0 <= x <= x1, y0 <= y <= y1 (x0 <= x1, y0 <= y1).
struct Box {
  double x0, y0, x1, y1;
};

// OverlapArea: the area that a and b share: the product of the widths of the
// overlap across and down, min(x1) - max(x0) and min(y1) - max(y0), when both
// are above 0; otherwise 0.
double OverlapArea(const Box& a, const Box& b);

// Overlap: whether a and b share more than an edge (OverlapArea above 0).
bool Overlap(const Box& a, const Box& b);

// Within: whether `inner` lies inside `outer`, edges included.
bool Within(const Box& inner, const Box& outer);

// Beyond: the area of `box` outside `frame`: its area less OverlapArea.
double Beyond(const Box& box, const Box& frame);

// Grown: `box` widened by `margin` on every side (margin >= 0).
Box Grown(const Box& box, double margin);

// SegmentMeets: whether the segment from (ax, ay) to (bx, by) has a point in
// `box`, edges included (Liang and Barsky: the segment's parameter clipped to
// the slab of each axis).
bool SegmentMeets(double ax, double ay, double bx, double by, const Box& box);

}  // namespace nms::drawing

#endif  // NMS_DRAWING_BOX_H_
