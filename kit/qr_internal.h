// Internal to the kit: not installed.
//
// The two forms of qrdcmp's trailing update, chosen in
// qr.cc. Not part of the kit's interface; the kit's tests call them to
// compare the fast form with the plain one.
#ifndef NMS_KIT_QR_INTERNAL_H_
#define NMS_KIT_QR_INTERNAL_H_

#include "kit/nrtypes.h"
#include "kit/qr_fast.h"

namespace nms::kit {

// The trailing update of qrdcmp's step k: columns k+1 .. n-1 of rows
// k .. n-1 of `a` are reflected by I - beta * v * v^T, v being column k of
// `a` on and below the diagonal (v[k] = 1 already stored). For each column j
// the dot product sum over i ascending of a[i][k] * a[i][j], from 0.0, is
// formed first, then s = beta * dot and a[i][j] -= s * a[i][k] for each i.
using TrailingUpdate = void (*)(NRMat<double>& a, int k, double beta);

// The plain form: column by column (qr.cc).
void ReflectTrailingByColumns(NRMat<double>& a, int k, double beta);

// qrdcmp with the given trailing update, step after step (qr.cc): the plain
// form with ReflectTrailingByColumns.
void QrdcmpWith(TrailingUpdate update, NRMat<double>& a, NRVec<double>& c, NRVec<double>& d,
                bool& sing);

// qrdcmp walking the rows once per step (qr_rows.cc): the corrections of step
// k, except those of column k+1, are applied in the same walk as the dot
// products of step k+1 take their terms, each row corrected just before its
// terms are taken; column k+1 is corrected first, since the reflector of step
// k+1 needs it whole. Every element gets the operations of the plain form in
// its order, so every output is bit for bit the plain form's, whichever form
// `walk` of the row walk.
void QrdcmpFused(NRMat<double>& a, NRVec<double>& c, NRVec<double>& d, bool& sing,
                 RowWalkFn walk);

// The reflector of step k (qr.cc): writes v_k into column k on and below
// the diagonal and gives beta and the new diagonal element; false, the
// column untouched, when it is exactly zero on and below the diagonal.
bool MakeReflector(NRMat<double>& a, int k, double& beta, double& diag);

// The shape check of qrdcmp: ends through nrerror unless a is square and c,
// d have n elements.
void CheckQrShapes(const NRMat<double>& a, const NRVec<double>& c, const NRVec<double>& d);

}  // namespace nms::kit

#endif  // NMS_KIT_QR_INTERNAL_H_
