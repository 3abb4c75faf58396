// Internal to the kit: not installed.
//
// The two forms of qrdcmp, chosen in qr.cc, and the pieces they share. The
// kit's tests call both forms to compare them.
#ifndef NMS_KIT_QR_INTERNAL_H_
#define NMS_KIT_QR_INTERNAL_H_

#include "kit/kernels/kernels.h"
#include "kit/nrtypes.h"

namespace nms::kit {

// MakeReflector: the reflector of step k (qr.cc).
//   a     in/out  n x n. Out: v_k in column k on and below the diagonal.
//   k     in      the step.
//   beta  out     the reflector's factor.
//   diag  out     the new diagonal element R[k][k].
// Returns false, the column untouched, when it is exactly zero on and below
// the diagonal.
bool MakeReflector(NRMat<double>& a, int k, double& beta, double& diag);

// The shape check of qrdcmp: ends through nrerror unless a is square and c,
// d have n elements.
void CheckQrShapes(const NRMat<double>& a, const NRVec<double>& c, const NRVec<double>& d);

// QrdcmpPlain: qrdcmp, the plain form (qr.cc), step after step. At step k the
// columns j = k+1 .. n-1 of rows k .. n-1 are reflected one after the other:
// the dot product sum over i ascending of a[i][k] * a[i][j], from 0.0, is
// formed first, then s = beta * dot and a[i][j] -= s * a[i][k] for each i.
void QrdcmpPlain(NRMat<double>& a, NRVec<double>& c, NRVec<double>& d, bool& sing);

// QrdcmpFast: qrdcmp walking the rows once per step (qr_fast.cc): the
// corrections of step k, except those of column k+1, are applied in the same
// walk as the dot products of step k+1 take their terms, each row corrected
// just before its terms are taken; column k+1 is corrected first, since the
// reflector of step k+1 needs it whole.
//   kernels  in  the table whose kernel does the walks.
// Every element gets the operations of the plain form in its order, so every
// output is bit for bit the plain form's.
void QrdcmpFast(NRMat<double>& a, NRVec<double>& c, NRVec<double>& d, bool& sing,
                const kernels::Kernels& kernels);

}  // namespace nms::kit

#endif  // NMS_KIT_QR_INTERNAL_H_
