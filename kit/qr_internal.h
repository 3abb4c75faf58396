// Internal to the kit: the two forms of qrdcmp's trailing update, chosen in
// qr.cc. Not part of the kit's interface; the kit's tests call them to
// compare the fast form with the plain one.
#ifndef NMS_KIT_QR_INTERNAL_H_
#define NMS_KIT_QR_INTERNAL_H_

#include "kit/nrtypes.h"

namespace NR {
namespace nr_internal {

// The trailing update of qrdcmp's step k: columns k+1 .. n-1 of rows
// k .. n-1 of `a` are reflected by I - beta * v * v^T, v being column k of
// `a` on and below the diagonal (v[k] = 1 already stored). For each column j
// the dot product sum over i ascending of a[i][k] * a[i][j], from 0.0, is
// formed first, then s = beta * dot and a[i][j] -= s * a[i][k] for each i.
using TrailingUpdate = void (*)(NRMat<double>& a, int k, double beta);

// The plain form: column by column (qr.cc).
void ReflectTrailingByColumns(NRMat<double>& a, int k, double beta);

// The fast form: the same operations on each element, in the same order,
// with every row walked once for all the dot products and once for all the
// corrections (qr_rows.cc); bit for bit the plain form.
void ReflectTrailingByRows(NRMat<double>& a, int k, double beta);

// qrdcmp with the given trailing update; qrdcmp itself is this with
// ReflectTrailingByRows.
void QrdcmpWith(TrailingUpdate update, NRMat<double>& a, NRVec<double>& c, NRVec<double>& d,
                bool& sing);

}  // namespace nr_internal
}  // namespace NR

#endif  // NMS_KIT_QR_INTERNAL_H_
