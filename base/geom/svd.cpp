#include "base/geom/svd.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace omb {
namespace {

constexpr int kMaxSweeps = 30;

// |a|·sqrt(1 + (b/a)²) with the larger magnitude outside the root; 0 for (0, 0).
double hypotenuse(double a, double b)
{
    a = std::fabs(a);
    b = std::fabs(b);
    if (a > b) {
        const double r = b / a;
        return a * std::sqrt(1.0 + r * r);
    }
    if (b > 0) {
        const double r = a / b;
        return b * std::sqrt(1.0 + r * r);
    }
    return 0.0;
}

// (x, y) <- (c·x + s·y, c·y − s·x), element by element over n values.
void rotateRows(double* x, double* y, int n, double c, double s)
{
    for (int j = 0; j < n; ++j) {
        const double a = x[j];
        const double b = y[j];
        x[j] = c * a + s * b;
        y[j] = c * b - s * a;
    }
}

double dot(const double* a, const double* b, int n)
{
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        s0 += a[j] * b[j];
        s1 += a[j + 1] * b[j + 1];
        s2 += a[j + 2] * b[j + 2];
        s3 += a[j + 3] * b[j + 3];
    }
    for (; j < n; ++j) s0 += a[j] * b[j];
    return (s0 + s1) + (s2 + s3);
}

void axpy(double* y, const double* x, double t, int n)
{
    for (int j = 0; j < n; ++j) y[j] += t * x[j];
}

// Householder vector of x (n values, copied into v): scales v by 1/Σ|x|, turns
// it into the reflector I + h·v·vᵀ that maps x onto a multiple of e0, and
// returns that multiple (g·scale). h is 0 when x is zero.
double makeReflector(double* v, int n, double& h)
{
    double scale = 0;
    for (int k = 0; k < n; ++k) scale += std::fabs(v[k]);
    h = 0;
    if (scale == 0) return 0;
    const double inv = 1.0 / scale;
    double s = 0;
    for (int k = 0; k < n; ++k) {
        v[k] *= inv;
        s += v[k] * v[k];
    }
    const double f = v[0];
    const double g = f >= 0 ? -std::sqrt(s) : std::sqrt(s);
    v[0] = f - g;
    h = 1.0 / (f * g - s);
    return g * scale;
}

// Turns the reflectors stored on the diagonal rows of Q (reflector r in row r
// from column r, its factor at (r, r − 1), `h0` for r = 0) into the product
// of the reflectors, the last one applied first. `count` reflectors, order n.
void accumulate(double* Q, int ldq, int n, int first, int count, double h0)
{
    for (int r = first + count; r < n; ++r) {
        double* row = Q + static_cast<std::ptrdiff_t>(r) * ldq;
        std::fill(row, row + n, 0.0);
        row[r] = 1.0;
    }
    for (int r = first + count - 1; r >= first; --r) {
        double* v = Q + static_cast<std::ptrdiff_t>(r) * ldq + r;
        const int len = n - r;
        const double h = r == 0 ? h0 : v[-1];
        for (int c = 0; c < r; ++c) Q[static_cast<std::ptrdiff_t>(r) * ldq + c] = 0.0;
        if (h != 0) {
            for (int q = r + 1; q < n; ++q) {
                double* row = Q + static_cast<std::ptrdiff_t>(q) * ldq + r;
                const double t = h * dot(row + 1, v + 1, len - 1);
                row[0] = t * v[0];
                axpy(row + 1, v + 1, t, len - 1);
            }
            const double s = h * v[0];
            for (int k = 0; k < len; ++k) v[k] *= s;
            v[0] += 1.0;
        } else {
            for (int q = r + 1; q < n; ++q) Q[static_cast<std::ptrdiff_t>(q) * ldq + r] = 0.0;
            std::fill(v, v + len, 0.0);
            v[0] = 1.0;
        }
    }
}

// The decomposition of an m x n matrix with m >= n.
void decomposeTall(double* a, int lda, int m, int n, double* w, double* ut, int ldut, double* vt, int ldvt,
                   double* work)
{
    double* e = work;
    double* temp = work + n;
    std::fill(w, w + n, 0.0);
    std::fill(e, e + n, 0.0);
    std::vector<double> scratch;
    if (!ut || !vt) scratch.resize(static_cast<std::size_t>(m) + 2);

    auto A = [&](int i, int j) -> double& { return a[static_cast<std::ptrdiff_t>(i) * lda + j]; };

    // Householder bidiagonalisation: left reflector i on column i, right
    // reflector i + 1 on the rest of row i.
    double hLeft0 = 0;
    for (int i = 0; i < n; ++i) {
        const int rows = m - i;
        double* v = ut ? ut + static_cast<std::ptrdiff_t>(i) * ldut + i : scratch.data() + 1;
        for (int k = 0; k < rows; ++k) v[k] = A(i + k, i);
        double h;
        const double diag = makeReflector(v, rows, h);
        if (h != 0) {
            const int cols = n - i - 1;
            std::fill(temp, temp + cols, 0.0);
            for (int k = 0; k < rows; ++k) axpy(temp, &A(i + k, i + 1), v[k], cols);
            for (int k = 0; k < rows; ++k) axpy(&A(i + k, i + 1), temp, h * v[k], cols);
            w[i] = diag;
        }
        if (ut) {
            if (i == 0)
                hLeft0 = h;
            else
                v[-1] = h;
        }

        const int cols = n - i - 1;
        if (cols <= 0) continue;
        double* u = vt ? vt + static_cast<std::ptrdiff_t>(i + 1) * ldvt + i + 1 : scratch.data() + 1;
        std::memcpy(u, &A(i, i + 1), sizeof(double) * cols);
        double hr;
        const double super = makeReflector(u, cols, hr);
        if (hr != 0) {
            for (int q = i + 1; q < m; ++q) {
                double* row = &A(q, i + 1);
                axpy(row, u, hr * dot(row, u, cols), cols);
            }
            e[i + 1] = super;
        }
        if (vt) u[-1] = hr;
    }

    if (ut) accumulate(ut, ldut, m, 0, n, hLeft0);
    if (vt) {
        // Row 0 of Vt is untouched by the right reflectors, which act from column 1 on.
        std::fill(vt, vt + n, 0.0);
        vt[0] = 1.0;
        if (n > 1) accumulate(vt, ldvt, n, 1, n - 1, 0.0);
    }

    double anorm = 0;
    for (int i = 0; i < n; ++i) anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(e[i]));
    anorm *= DBL_EPSILON;

    auto utRow = [&](int i) { return ut + static_cast<std::ptrdiff_t>(i) * ldut; };
    auto vtRow = [&](int i) { return vt + static_cast<std::ptrdiff_t>(i) * ldvt; };

    // Implicit-shift QR on the bidiagonal.
    for (int k = n - 1; k >= 0; --k) {
        int sweeps = 0;
        for (;;) {
            int l = k;
            bool cancel = false;
            for (; l >= 0; --l) {
                if (l == 0 || std::fabs(e[l]) <= anorm) break;
                if (std::fabs(w[l - 1]) <= anorm) {
                    cancel = true;
                    break;
                }
            }
            if (cancel) {
                double c = 0, s = 1;
                for (int i = l; i <= k; ++i) {
                    const double f = s * e[i];
                    e[i] = c * e[i];
                    if (anorm + std::fabs(f) == anorm) break;
                    const double g = w[i];
                    const double h = hypotenuse(f, g);
                    w[i] = h;
                    c = g / h;
                    s = -f / h;
                    if (ut) rotateRows(utRow(l - 1), utRow(i), m, c, s);
                }
            }
            double z = w[k];
            if (l == k) break;
            if (sweeps == kMaxSweeps) {
                sweeps = kMaxSweeps + 1;
                break;
            }
            ++sweeps;

            double x = w[l];
            double y = w[k - 1];
            double g = e[k - 1];
            double h = e[k];
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = hypotenuse(f, 1.0);
            if (f < 0) g = -g;
            f = ((x - z) * (x + z) + h * (y / (f + g) - h)) / x;

            double c = 1, s = 1;
            for (int i = l + 1; i <= k; ++i) {
                g = e[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = hypotenuse(f, h);
                e[i - 1] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y = y * c;
                if (vt) rotateRows(vtRow(i - 1), vtRow(i), n, c, s);
                z = hypotenuse(f, h);
                w[i - 1] = z;
                if (z != 0) {
                    c = f / z;
                    s = h / z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                if (ut) rotateRows(utRow(i - 1), utRow(i), m, c, s);
            }
            e[l] = 0;
            e[k] = f;
            w[k] = x;
        }
        if (sweeps > kMaxSweeps) break;
        if (w[k] < 0) {
            w[k] = -w[k];
            if (vt)
                for (int j = 0; j < n; ++j) vtRow(k)[j] = -vtRow(k)[j];
        }
    }

    // Descending order; the first of equal values stays first.
    for (int i = 0; i < n; ++i) {
        int k = i;
        for (int j = i + 1; j < n; ++j)
            if (w[j] > w[k]) k = j;
        if (k == i) continue;
        std::swap(w[i], w[k]);
        if (vt) std::swap_ranges(vtRow(i), vtRow(i) + n, vtRow(k));
        if (ut) std::swap_ranges(utRow(i), utRow(i) + m, utRow(k));
    }
}

} // namespace

void svdDecompose(double* A, int lda, int rows, int cols, double* w, double* Ut, int ldut, double* Vt, int ldvt,
                  double* work)
{
    if (rows <= 0 || cols <= 0) return;
    if (rows >= cols) {
        decomposeTall(A, lda, rows, cols, w, Ut, ldut, Vt, ldvt, work);
        return;
    }
    // Aᵀ = Vtᵀ·diag(w)·Ut: decompose the transpose with the factors exchanged.
    std::vector<double> t(static_cast<std::size_t>(rows) * cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) t[static_cast<std::size_t>(j) * rows + i] = A[static_cast<std::ptrdiff_t>(i) * lda + j];
    decomposeTall(t.data(), rows, cols, rows, w, Vt, ldvt, Ut, ldut, work);
}

int svdBackSubstitute(int m, int n, const double* w, const double* Ut, int ldut, const double* Vt, int ldvt,
                      const double* B, int ldb, int nb, double* X, int ldx, double* buffer)
{
    const int p = std::min(m, n);
    if (!B) nb = m;
    for (int r = 0; r < n; ++r) std::fill(X + static_cast<std::ptrdiff_t>(r) * ldx, X + static_cast<std::ptrdiff_t>(r) * ldx + nb, 0.0);
    double sum = 0;
    for (int i = 0; i < p; ++i) sum += w[i];
    const double threshold = 2.0 * DBL_EPSILON * sum;
    for (int i = 0; i < p; ++i) {
        if (!(w[i] > threshold)) continue;
        const double* u = Ut + static_cast<std::ptrdiff_t>(i) * ldut;
        const double* v = Vt + static_cast<std::ptrdiff_t>(i) * ldvt;
        const double inv = 1.0 / w[i];
        if (nb == 1) {
            double s = 0;
            if (B)
                for (int k = 0; k < m; ++k) s += u[k] * B[static_cast<std::ptrdiff_t>(k) * ldb];
            else
                s = u[0];
            s *= inv;
            for (int r = 0; r < n; ++r) X[static_cast<std::ptrdiff_t>(r) * ldx] += v[r] * s;
            continue;
        }
        // buffer = (uᵀ·B) / w[i]
        if (B) {
            std::fill(buffer, buffer + nb, 0.0);
            for (int k = 0; k < m; ++k) axpy(buffer, B + static_cast<std::ptrdiff_t>(k) * ldb, u[k], nb);
            for (int j = 0; j < nb; ++j) buffer[j] *= inv;
        } else {
            for (int j = 0; j < nb; ++j) buffer[j] = u[j] * inv;
        }
        for (int r = 0; r < n; ++r) axpy(X + static_cast<std::ptrdiff_t>(r) * ldx, buffer, v[r], nb);
    }
    return p;
}

} // namespace omb
