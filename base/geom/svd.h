#pragma once
// Singular value decomposition of dense row-major double matrices and the
// least-squares solve built on it.
//
// A matrix argument is a pointer, a row count, a column count and a leading
// dimension (elements between the starts of consecutive rows). With
// p = min(rows, cols), A = Utᵀ·diag(w)·Vt: `w` holds p values in descending
// order, and `Ut` (rows x rows) and `Vt` (cols x cols) hold one singular
// vector per row; their rows p and beyond complete orthonormal bases, so the
// last row of Vt is the null vector of a matrix with a one-dimensional null space.

namespace omb {

// Decomposes A. Ut and Vt may each be null (that factor is then not formed).
// When rows >= cols, A is overwritten; otherwise it is left untouched.
// `work` holds 2·p doubles. Nothing is reported: a value that does not
// converge within 30 sweeps is left as it stands.
void svdDecompose(double* A, int lda, int rows, int cols, double* w, double* Ut, int ldut, double* Vt, int ldvt,
                  double* work);

// Solves A·X = B in the least-squares, minimum-norm sense from a
// decomposition of the m x n matrix A. X is n x nb (leading dimension ldx)
// and is set to zero first. A null B stands for the m x m identity (nb is
// then m), so X becomes the pseudo-inverse. Singular values at or below
// 2^-51 times their sum are skipped. `buffer` holds nb doubles. Returns p.
int svdBackSubstitute(int m, int n, const double* w, const double* Ut, int ldut, const double* Vt, int ldvt,
                      const double* B, int ldb, int nb, double* X, int ldx, double* buffer);

} // namespace omb
