// Internal to the kit: not installed.
//
// Two doubles handled as one value, for the two-wide forms of the kit's
// kernels (lu_blocked.cc, qr_rows.cc): every operation on it is the
// element-wise double operation, so these forms keep the plain forms' bits.
// The four-wide AVX2 files keep their own definitions, so that no inline code
// compiled for AVX2 is ever shared with the callers of the baseline forms.
#ifndef NMS_KIT_PAIR_INTERNAL_H_
#define NMS_KIT_PAIR_INTERNAL_H_

#include <cstring>

namespace nms::kit {
namespace {  // each file that includes this header has its own copy

typedef double Pair __attribute__((vector_size(2 * sizeof(double))));

inline Pair Load(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

}  // namespace
}  // namespace nms::kit

#endif  // NMS_KIT_PAIR_INTERNAL_H_
