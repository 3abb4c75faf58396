// Uniform grids of cells over boxes and segments (see index.h).
#include "drawing/index.h"

#include <algorithm>
#include <cmath>

namespace nms::drawing {

namespace {

// The most cells either way: a frame many times the cell's side gets larger
// cells rather than a grid that outgrows what it holds.
constexpr double kMaxCellsAcross = 4096;

// Returns the number of cells along one side and may enlarge `cell`, which the caller shares
// between both axes. A length of 0, below 0 or NaN gives one cell and leaves `cell` alone.
std::size_t CellsAlong(double length, double& cell) {
  if (!(length > 0)) return 1;
  cell = std::max(cell, length / kMaxCellsAcross);
  return static_cast<std::size_t>(std::max(1.0, std::ceil(length / cell)));
}

}  // namespace

Cells::Cells(const Box& frame, double cell) : frame_(frame), cell_(cell) {
  nx_ = CellsAlong(frame.x1 - frame.x0, cell_);
  ny_ = CellsAlong(frame.y1 - frame.y0, cell_);
  // The height may have enlarged the cell after the columns were counted. For a frame 10 wide and
  // 8192 high with cell 1, the first count is 10, the height raises the cell to 2, and this count
  // gives 5.
  nx_ = CellsAlong(frame.x1 - frame.x0, cell_);
}

std::size_t Cells::Column(double x) const {
  const double c = std::floor((x - frame_.x0) / cell_);
  // Positions left of the frame, and NaN, go to column 0.
  if (!(c > 0)) return 0;
  // The cap of 1e9 comes before the cast because converting a double too large for size_t is
  // undefined.
  return std::min(nx_ - 1, static_cast<std::size_t>(std::min(c, 1e9)));
}

std::size_t Cells::Row(double y) const {
  const double c = std::floor((y - frame_.y0) / cell_);
  if (!(c > 0)) return 0;
  return std::min(ny_ - 1, static_cast<std::size_t>(std::min(c, 1e9)));
}

// Column and Row never decrease as the coordinate grows, and they clamp at the frame's edge, so
// two boxes that overlap share at least one cell, even beyond the frame. The queries rely on this
// to miss nothing.
void Cells::Range(const Box& box, std::size_t& i0, std::size_t& i1, std::size_t& j0,
                  std::size_t& j1) const {
  i0 = Column(box.x0);
  i1 = Column(box.x1);
  j0 = Row(box.y0);
  j1 = Row(box.y1);
}

// The vectors are sized from cells_, which must therefore stay declared before them. Without a cap
// the crowd vectors are empty and must not be indexed.
BoxIndex::BoxIndex(const Box& frame, double cell, std::size_t cap)
    : cells_(frame, cell),
      cap_(cap),
      filed_(cells_.columns() * cells_.rows()),
      crowd_(cap > 0 ? filed_.size() : 0),
      crowded_(cap > 0 ? filed_.size() : 0, 0) {}

std::size_t BoxIndex::Add(const Box& box) {
  const std::size_t id = boxes_.size();
  boxes_.push_back(box);
  // Stamp 0 means not yet seen; queries are numbered from 1.
  seen_.push_back(0);
  std::size_t i0, i1, j0, j1;
  cells_.Range(box, i0, i1, j0, j1);
  for (std::size_t j = j0; j <= j1; ++j) {
    for (std::size_t i = i0; i <= i1; ++i) {
      const std::size_t c = j * cells_.columns() + i;
      // The cap applies to each cell separately, so one box may be listed in one cell and merged
      // into the crowd of another. With cap 4, a cell's fifth box starts its crowd and the sixth
      // widens it.
      if (cap_ == 0 || filed_[c].size() < cap_) {
        filed_[c].push_back(id);
      } else if (!crowded_[c]) {
        crowded_[c] = 1;
        crowd_[c] = box;
      } else {
        Box& b = crowd_[c];
        b = {std::min(b.x0, box.x0), std::min(b.y0, box.y0), std::max(b.x1, box.x1),
             std::max(b.y1, box.y1)};
      }
    }
  }
  return id;
}

// A box filed in several cells is visited once, because its stamp is set to the current query
// number. The stamps and counters are shared by all queries on the index, so `visit` must not
// start another one, and queries must not run concurrently.
template <typename Visit>
bool BoxIndex::Each(const Box& query, Visit visit) const {
  if (++query_ == 0) {  // the stamps wrapped: start them afresh
    std::fill(seen_.begin(), seen_.end(), 0);
    query_ = 1;
  }
  looked_ = 0;
  std::size_t i0, i1, j0, j1;
  cells_.Range(query, i0, i1, j0, j1);
  for (std::size_t j = j0; j <= j1; ++j) {
    for (std::size_t i = i0; i <= i1; ++i) {
      for (const std::size_t id : filed_[j * cells_.columns() + i]) {
        if (seen_[id] == query_) continue;
        seen_[id] = query_;
        ++looked_;
        if (visit(id)) return true;
      }
    }
  }
  return false;
}

bool BoxIndex::AnyOverlap(const Box& query, std::size_t except) const {
  if (cap_ > 0) {
    std::size_t i0, i1, j0, j1;
    cells_.Range(query, i0, i1, j0, j1);
    std::size_t crowds = 0;
    for (std::size_t j = j0; j <= j1; ++j) {
      for (std::size_t i = i0; i <= i1; ++i) {
        const std::size_t c = j * cells_.columns() + i;
        if (!crowded_[c]) continue;
        ++crowds;
        // Crowds are tested first, as a single hit settles the answer without walking the lists.
        if (Overlap(query, crowd_[c])) {
          looked_ = crowds;
          return true;
        }
      }
    }
    const bool any =
        Each(query, [&](std::size_t id) { return id != except && Overlap(query, boxes_[id]); });
    // Added only now because Each resets looked_ to 0.
    looked_ += crowds;
    return any;
  }
  return Each(query, [&](std::size_t id) { return id != except && Overlap(query, boxes_[id]); });
}

double BoxIndex::OverlapSum(const Box& query, std::size_t except, double start) const {
  // The overlapping boxes are summed in the order of their numbers, so that
  // the sum is the one over all boxes in turn (a box that does not overlap
  // adds an exact 0).
  ids_.clear();
  // Returning false keeps the walk going through every cell. Only listed boxes are reached, not
  // those merged into a crowd.
  Each(query, [&](std::size_t id) {
    if (id != except && Overlap(query, boxes_[id])) ids_.push_back(id);
    return false;
  });
  // Boxes arrive cell by cell, and floating-point sums depend on the order of adding.
  std::sort(ids_.begin(), ids_.end());
  double sum = start;
  for (const std::size_t id : ids_) sum += OverlapArea(query, boxes_[id]);
  return sum;
}

SegmentIndex::SegmentIndex(const Box& frame, double cell)
    : cells_(frame, cell), filed_(cells_.columns() * cells_.rows()) {}

void SegmentIndex::Add(double ax, double ay, double bx, double by) {
  const std::size_t id = segments_.size();
  segments_.push_back({ax, ay, bx, by});
  seen_.push_back(0);
  std::size_t i0, i1, j0, j1;
  // The ends may come in either order, but Range needs the lower corner first. A diagonal is also
  // filed in cells it does not cross; Meets sorts that out with the exact test.
  cells_.Range({std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)}, i0, i1, j0,
               j1);
  for (std::size_t j = j0; j <= j1; ++j) {
    for (std::size_t i = i0; i <= i1; ++i) filed_[j * cells_.columns() + i].push_back(id);
  }
}

void SegmentIndex::AddLine(const std::vector<double>& x, const std::vector<double>& y) {
  // n points give n - 1 segments, so fewer than two file nothing.
  for (std::size_t k = 1; k < x.size() && k < y.size(); ++k) Add(x[k - 1], y[k - 1], x[k], y[k]);
}

bool SegmentIndex::Meets(const Box& query) const {
  // Same stamping as in BoxIndex::Each: on wrap-around, old stamps could equal a new query number
  // and hide segments.
  if (++query_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    query_ = 1;
  }
  std::size_t i0, i1, j0, j1;
  cells_.Range(query, i0, i1, j0, j1);
  for (std::size_t j = j0; j <= j1; ++j) {
    for (std::size_t i = i0; i <= i1; ++i) {
      for (const std::size_t id : filed_[j * cells_.columns() + i]) {
        if (seen_[id] == query_) continue;
        seen_[id] = query_;
        const Segment& s = segments_[id];
        if (SegmentMeets(s.ax, s.ay, s.bx, s.by, query)) return true;
      }
    }
  }
  return false;
}

}  // namespace nms::drawing
