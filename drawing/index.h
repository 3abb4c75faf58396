// Internal to the suite: not installed.
//
// Spatial indexes for label placement: boxes, and straight segments, filed in
// a uniform grid of square cells over a frame, so that a test of one place
// looks only at what is filed in the cells that the place reaches, not at
// everything placed so far. What reaches beyond the frame is filed in the
// cells at its edge.
#ifndef NMS_DRAWING_INDEX_H_
#define NMS_DRAWING_INDEX_H_

#include <cstddef>
#include <vector>

#include "drawing/box.h"

namespace nms::drawing {

// The cells of a uniform grid over a frame.
class Cells {
 public:
  // Cells of side `cell` (above 0) from the frame's lower left corner, as
  // many as cover the frame, at least one each way.
  Cells(const Box& frame, double cell);

  // The range of cells that `box` reaches: columns i0..i1, rows j0..j1.
  void Range(const Box& box, std::size_t& i0, std::size_t& i1, std::size_t& j0,
             std::size_t& j1) const;
  std::size_t columns() const { return nx_; }
  std::size_t rows() const { return ny_; }

 private:
  std::size_t Column(double x) const;
  std::size_t Row(double y) const;

  Box frame_;
  double cell_;
  std::size_t nx_, ny_;
};

// BoxIndex: boxes numbered in the order added (from 0), each filed in every
// cell it reaches. With a cap, a cell holds at most `cap` boxes one by one;
// the boxes that reach it beyond those are held together as their bounding
// box, the cell's crowd, so that a test looks at no more than cap + 1 boxes
// of a cell however many reach it, and counts a query that overlaps a crowd
// as overlapping (a crowd of marks is about as full as its bounding box).
class BoxIndex {
 public:
  // cap 0: no cap; every box is held one by one.
  BoxIndex(const Box& frame, double cell, std::size_t cap = 0);

  // Add: files `box`; returns its number.
  std::size_t Add(const Box& box);

  std::size_t size() const { return boxes_.size(); }
  const Box& operator[](std::size_t id) const { return boxes_[id]; }

  // AnyOverlap: whether a box other than number `except` overlaps `query`
  // (drawing::Overlap), or a crowd does (which may hold box `except`).
  bool AnyOverlap(const Box& query, std::size_t except = kNone) const;

  // OverlapSum: `start` plus OverlapArea(query, b) for each box b other than
  // number `except`, added one at a time in the order of their numbers; for
  // an index without a cap.
  double OverlapSum(const Box& query, std::size_t except = kNone, double start = 0) const;

  // The number of filed boxes that the last AnyOverlap or OverlapSum looked
  // at (each box once, however many cells it is filed in).
  std::size_t looked() const { return looked_; }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

 private:
  // Calls visit(id) once for each box filed in the cells that `query`
  // reaches, until visit returns true; returns whether one did.
  template <typename Visit>
  bool Each(const Box& query, Visit visit) const;

  Cells cells_;
  std::size_t cap_;
  std::vector<Box> boxes_;
  std::vector<std::vector<std::size_t>> filed_;  // by cell, row by row
  std::vector<Box> crowd_;                       // by cell: the bounding box beyond the cap
  std::vector<char> crowded_;                    // by cell: whether it has a crowd
  mutable std::vector<unsigned> seen_;           // by box: the query that last saw it
  mutable unsigned query_ = 0;
  mutable std::vector<std::size_t> ids_;
  mutable std::size_t looked_ = 0;
};

// SegmentIndex: straight segments, each filed in every cell that its
// bounding box reaches.
class SegmentIndex {
 public:
  SegmentIndex(const Box& frame, double cell);

  // Add: files the segment from (ax, ay) to (bx, by).
  void Add(double ax, double ay, double bx, double by);

  // AddLine: files the segments between consecutive points of x, y (equal
  // sizes).
  void AddLine(const std::vector<double>& x, const std::vector<double>& y);

  // Meets: whether a filed segment has a point in `query` (SegmentMeets).
  bool Meets(const Box& query) const;

  std::size_t size() const { return segments_.size(); }

 private:
  struct Segment {
    double ax, ay, bx, by;
  };
  Cells cells_;
  std::vector<Segment> segments_;
  std::vector<std::vector<std::size_t>> filed_;
  mutable std::vector<unsigned> seen_;
  mutable unsigned query_ = 0;
};

}  // namespace nms::drawing

#endif  // NMS_DRAWING_INDEX_H_
