// Marching squares (see isolines.h).
#include "drawing/isolines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace nms::drawing {
namespace {

// A crossing point of the level on a cell edge, named by the edge: the edge
// from grid point p to its right neighbour is 2 p, to its upper neighbour
// 2 p + 1.
using EdgeId = std::size_t;

struct Segment {
  EdgeId a, b;
};

class Marcher {
 public:
  Marcher(const Grid& grid, double level)
      : g_(grid), level_(level), nx_(grid.x.size()), ny_(grid.y.size()) {}

  std::vector<Piece> Run() {
    if (nx_ < 2 || ny_ < 2) return {};
    for (std::size_t j = 0; j + 1 < ny_; ++j) {
      for (std::size_t i = 0; i + 1 < nx_; ++i) Cell(i, j);
    }
    return Join();
  }

 private:
  std::size_t Index(std::size_t i, std::size_t j) const { return j * nx_ + i; }
  bool Above(std::size_t p) const { return g_.t[p] >= level_; }

  // The segments of cell (i, j), whose corners are, counter-clockwise from
  // the lower left, p0 = (i, j), p1 = (i+1, j), p2 = (i+1, j+1), p3 = (i, j+1).
  void Cell(std::size_t i, std::size_t j) {
    const std::size_t p0 = Index(i, j), p1 = Index(i + 1, j);
    const std::size_t p2 = Index(i + 1, j + 1), p3 = Index(i, j + 1);
    if (!g_.inside[p0] || !g_.inside[p1] || !g_.inside[p2] || !g_.inside[p3]) return;
    const int code =
        (Above(p0) ? 1 : 0) | (Above(p1) ? 2 : 0) | (Above(p2) ? 4 : 0) | (Above(p3) ? 8 : 0);
    if (code == 0 || code == 15) return;
    const EdgeId bottom = 2 * p0, right = 2 * p1 + 1, top = 2 * p3, left = 2 * p0 + 1;
    switch (code) {
      case 1:
      case 14: Add(left, bottom); break;
      case 2:
      case 13: Add(bottom, right); break;
      case 3:
      case 12: Add(left, right); break;
      case 4:
      case 11: Add(right, top); break;
      case 6:
      case 9: Add(bottom, top); break;
      case 7:
      case 8: Add(left, top); break;
      case 5:
      case 10: {
        const double mean = (g_.t[p0] + g_.t[p1] + g_.t[p2] + g_.t[p3]) / 4.0;
        // The upper corners are p0 and p2 (code 5) or p1 and p3 (code 10):
        // joined through the middle, the lower ones are cut off.
        const bool joined = mean >= level_;
        if ((code == 5) == joined) {
          Add(left, top);
          Add(bottom, right);
        } else {
          Add(left, bottom);
          Add(right, top);
        }
        break;
      }
      default: break;
    }
  }

  void Add(EdgeId a, EdgeId b) { segments_.push_back({a, b}); }

  // Where the level crosses edge e, by linear interpolation between its ends.
  std::pair<double, double> Point(EdgeId e) const {
    const std::size_t p = e / 2;
    const std::size_t i = p % nx_, j = p / nx_;
    const std::size_t q = (e % 2 == 0) ? Index(i + 1, j) : Index(i, j + 1);
    const double s = (level_ - g_.t[p]) / (g_.t[q] - g_.t[p]);
    const double x0 = g_.x[i], y0 = g_.y[j];
    const double x1 = g_.x[q % nx_], y1 = g_.y[q / nx_];
    return {x0 + s * (x1 - x0), y0 + s * (y1 - y0)};
  }

  // Chains the segments through their shared edges. Each edge is crossed by
  // at most two segments (one in each cell beside it); a chain starts at an
  // edge with one segment (the end of an open piece) where there is one, so
  // open pieces come out whole, and closed pieces are walked after.
  std::vector<Piece> Join() const {
    std::vector<std::size_t> first(2 * nx_ * ny_, kNone), second(2 * nx_ * ny_, kNone);
    for (std::size_t s = 0; s < segments_.size(); ++s) {
      for (const EdgeId e : {segments_[s].a, segments_[s].b}) {
        (first[e] == kNone ? first[e] : second[e]) = s;
      }
    }
    std::vector<char> used(segments_.size(), 0);
    std::vector<Piece> pieces;
    const auto walk = [&](std::size_t s, EdgeId from) {
      Piece piece;
      EdgeId at = from;
      Append(piece, at);
      while (s != kNone && !used[s]) {
        used[s] = 1;
        at = segments_[s].a == at ? segments_[s].b : segments_[s].a;
        Append(piece, at);
        s = first[at] == s ? second[at] : first[at];
      }
      pieces.push_back(std::move(piece));
    };
    for (std::size_t s = 0; s < segments_.size(); ++s) {
      if (used[s]) continue;
      for (const EdgeId e : {segments_[s].a, segments_[s].b}) {
        if (!used[s] && second[e] == kNone) walk(s, e);
      }
    }
    for (std::size_t s = 0; s < segments_.size(); ++s) {
      if (!used[s]) walk(s, segments_[s].a);
    }
    return pieces;
  }

  void Append(Piece& piece, EdgeId e) const {
    const auto [x, y] = Point(e);
    piece.x.push_back(x);
    piece.y.push_back(y);
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  const Grid& g_;
  const double level_;
  const std::size_t nx_, ny_;
  std::vector<Segment> segments_;
};

}  // namespace

std::vector<Piece> Isoline(const Grid& grid, double level) { return Marcher(grid, level).Run(); }

double Length(const Piece& piece) {
  double length = 0.0;
  for (std::size_t k = 1; k < piece.x.size(); ++k) {
    length += std::hypot(piece.x[k] - piece.x[k - 1], piece.y[k] - piece.y[k - 1]);
  }
  return length;
}

void PointAt(const Piece& piece, double s, double& x, double& y) {
  for (std::size_t k = 1; k < piece.x.size(); ++k) {
    const double step = std::hypot(piece.x[k] - piece.x[k - 1], piece.y[k] - piece.y[k - 1]);
    if (s <= step || k + 1 == piece.x.size()) {
      const double f = step > 0 ? std::min(s / step, 1.0) : 0.0;
      x = piece.x[k - 1] + f * (piece.x[k] - piece.x[k - 1]);
      y = piece.y[k - 1] + f * (piece.y[k] - piece.y[k - 1]);
      return;
    }
    s -= step;
  }
  x = piece.x[0];
  y = piece.y[0];
}

}  // namespace nms::drawing
