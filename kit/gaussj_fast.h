// Internal to the kit: not installed.
//
// The forms of the exchange pass of gaussj's fused
// elimination, on raw row tables. Not part of the kit's interface; gaussj
// chooses one, and the kit's tests call each to compare them.
#ifndef NMS_KIT_GAUSSJ_FAST_H_
#define NMS_KIT_GAUSSJ_FAST_H_

namespace nms::kit {

// The running search for the next pivot: the element of largest magnitude,
// the first met on ties. row < 0 while no element has been met.
struct PivotSearch {
  int row;
  int col;
  double largest;
};

// One exchange pass, the pivot row c already divided by the pivot (and the
// pivot's place holding 1/pivot). a[i] is row i of the n x n matrix, b[i]
// row i of the n x k right-hand sides. For every row i != c in ascending
// order whose element a[i][c] (the factor) is not zero:
//   a[i][c] = 0, then a[i][j] = a[i][j] - factor * a[c][j] for every j, and
//   b[i][j] = b[i][j] - factor * b[c][j] for every j,
// each product and difference rounded on its own; then, when free_row[i] is
// not zero, the row's elements in the columns listed in free_columns
// (ascending, `free_count` of them) are met by `search` in that order, an
// element replacing the best when its magnitude is strictly larger (or no
// element has been met). free_mask[j] has every bit set for a listed column,
// none for the others.
struct ExchangePass {
  double* const* a;
  double* const* b;
  int n;
  int k;
  int c;
  const unsigned char* free_row;
  const int* free_columns;
  int free_count;
  const unsigned long long* free_mask;
};
typedef void (*ExchangeFn)(const ExchangePass& pass, PivotSearch& search);

// Two-wide vectors (the x86-64 baseline's SSE2); runs on every processor.
void ExchangeTwoWide(const ExchangePass& pass, PivotSearch& search);

// Four-wide AVX2 vectors (separate multiply and subtract, no fused
// multiply-add): the same bits and the same pivot. Only where
// HaveGaussjAvx2Kernel() is true.
void ExchangeAvx2(const ExchangePass& pass, PivotSearch& search);

// True when this build carries ExchangeAvx2 and the processor runs it.
bool HaveGaussjAvx2Kernel();

}  // namespace nms::kit

#endif  // NMS_KIT_GAUSSJ_FAST_H_
