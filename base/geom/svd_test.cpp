#include "base/geom/svd.h"
#include "base/io/io_test_support.h"
#include "base/testing/outside_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace omb;

namespace {

struct Svd {
    std::vector<double> w, ut, vt;
};

Svd decompose(std::vector<double> a, int rows, int cols)
{
    const int p = std::min(rows, cols);
    Svd r{std::vector<double>(p), std::vector<double>(rows * rows), std::vector<double>(cols * cols)};
    std::vector<double> work(2 * p);
    svdDecompose(a.data(), cols, rows, cols, r.w.data(), r.ut.data(), rows, r.vt.data(), cols, work.data());
    return r;
}

std::vector<double> randomMatrix(int rows, int cols, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> a(rows * cols);
    for (double& v : a) v = u(gen);
    return a;
}

// Largest deviation of the rows of q (n x n) from an orthonormal set.
double orthonormalityError(const std::vector<double>& q, int n)
{
    double e = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = 0;
            for (int k = 0; k < n; ++k) s += q[i * n + k] * q[j * n + k];
            e = std::max(e, std::fabs(s - (i == j ? 1.0 : 0.0)));
        }
    return e;
}

double reconstructionError(const std::vector<double>& a, int rows, int cols, const Svd& s)
{
    const int p = std::min(rows, cols);
    double e = 0;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            double v = 0;
            for (int k = 0; k < p; ++k) v += s.ut[k * rows + i] * s.w[k] * s.vt[k * cols + j];
            e = std::max(e, std::fabs(v - a[i * cols + j]));
        }
    return e;
}

const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";

bool haveNumpy() { return test::run(python + " -c 'import numpy'") == 0; }

// Runs numpy on the matrix and returns the numbers it prints (a failure of the script fails the test).
std::vector<double> numpyValues(const std::vector<double>& a, int rows, int cols, const std::string& expr)
{
    test::ScratchDir dir;
    const std::string in = dir.file("matrix.txt");
    {
        std::ofstream f(in);
        f.precision(17);
        for (double v : a) f << v << '\n';
    }
    std::string text;
    const std::string script = "import numpy as np; a=np.loadtxt('" + in + "').reshape(" + std::to_string(rows) + "," +
                               std::to_string(cols) + "); print(*np.ravel(" + expr + "), sep=' ')";
    if (test::run(python + " -c " + test::shellQuote(script), &text) != 0) {
        ADD_FAILURE() << "numpy failed: " << text;
        return {};
    }
    std::vector<double> out;
    std::istringstream s(text);
    for (double v; s >> v;) out.push_back(v);
    return out;
}

} // namespace

TEST(Svd, RotationHasUnitValuesAndIsReproduced)
{
    const double c = std::cos(0.3), s = std::sin(0.3);
    const std::vector<double> r = {c, -s, 0, s, c, 0, 0, 0, 1};
    const Svd d = decompose(r, 3, 3);
    for (double v : d.w) EXPECT_NEAR(v, 1.0, 1e-14);
    EXPECT_LT(reconstructionError(r, 3, 3, d), 1e-14);
}

TEST(Svd, FactorsAreOrthonormalAndReproduceTheMatrix)
{
    const int shapes[][2] = {{1, 1}, {3, 3}, {4, 4}, {9, 9}, {7, 9}, {9, 7}, {20, 5}, {5, 20}, {2, 1}, {1, 6}, {60, 40}};
    unsigned seed = 1;
    for (const auto& sh : shapes) {
        const int rows = sh[0], cols = sh[1];
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols));
        const auto a = randomMatrix(rows, cols, seed++);
        const Svd d = decompose(a, rows, cols);
        EXPECT_LT(orthonormalityError(d.ut, rows), 1e-13);
        EXPECT_LT(orthonormalityError(d.vt, cols), 1e-13);
        EXPECT_LT(reconstructionError(a, rows, cols, d), 1e-13);
        for (size_t i = 1; i < d.w.size(); ++i) EXPECT_GE(d.w[i - 1], d.w[i]);
        for (double v : d.w) EXPECT_GE(v, 0.0);
    }
}

TEST(Svd, ValuesAgreeWithNumpy)
{
    if (!haveNumpy()) OMB_SKIP_OR_FAIL("python3 with numpy is not installed");
    const int shapes[][2] = {{6, 4}, {4, 6}, {12, 12}};
    unsigned seed = 40;
    for (const auto& sh : shapes) {
        const auto a = randomMatrix(sh[0], sh[1], seed++);
        const auto expected = numpyValues(a, sh[0], sh[1], "np.linalg.svd(a, compute_uv=False)");
        const Svd d = decompose(a, sh[0], sh[1]);
        ASSERT_EQ(expected.size(), d.w.size());
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(d.w[i], expected[i], 1e-13);
    }
}

TEST(Svd, NullVectorsAreTheLastRowsOfVt)
{
    for (int rank : {8, 7}) {
        SCOPED_TRACE(rank);
        // rank x 9 with rank independent rows.
        const auto a = randomMatrix(rank, 9, 77 + rank);
        const Svd d = decompose(a, rank, 9);
        ASSERT_EQ(d.w.size(), size_t(rank));
        for (int row = rank; row < 9; ++row)
            for (int i = 0; i < rank; ++i) {
                double s = 0;
                for (int j = 0; j < 9; ++j) s += a[i * 9 + j] * d.vt[row * 9 + j];
                EXPECT_NEAR(s, 0.0, 1e-13);
            }
    }
}

TEST(Svd, OnlyMatricesWithAtLeastAsManyRowsAreOverwritten)
{
    auto wide = randomMatrix(2, 3, 5);
    const auto wideCopy = wide;
    auto tall = randomMatrix(3, 2, 6);
    const auto tallCopy = tall;
    double w[2], ut[9], vt[9], work[4];
    svdDecompose(wide.data(), 3, 2, 3, w, ut, 2, vt, 3, work);
    EXPECT_EQ(wide, wideCopy);
    svdDecompose(tall.data(), 2, 3, 2, w, ut, 3, vt, 2, work);
    EXPECT_NE(tall, tallCopy);
}

TEST(Svd, EqualValuesKeepTheirInputOrder)
{
    const Svd d = decompose({1, 0, 0, 0, 3, 0, 0, 0, 3}, 3, 3);
    EXPECT_DOUBLE_EQ(d.w[0], 3);
    EXPECT_DOUBLE_EQ(d.w[1], 3);
    EXPECT_DOUBLE_EQ(d.w[2], 1);
    EXPECT_NEAR(std::fabs(d.vt[0 * 3 + 1]), 1.0, 1e-15);
    EXPECT_NEAR(std::fabs(d.vt[1 * 3 + 2]), 1.0, 1e-15);
}

TEST(Svd, AbsentFactorsAreNotFormed)
{
    const auto a = randomMatrix(5, 4, 9);
    const Svd full = decompose(a, 5, 4);
    std::vector<double> w(4), vt(16), ut(25), work(8);
    auto copy = a;
    svdDecompose(copy.data(), 4, 5, 4, w.data(), nullptr, 0, vt.data(), 4, work.data());
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(w[i], full.w[i], 1e-14);
    EXPECT_LT(orthonormalityError(vt, 4), 1e-13);
    copy = a;
    svdDecompose(copy.data(), 4, 5, 4, w.data(), ut.data(), 5, nullptr, 0, work.data());
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(w[i], full.w[i], 1e-14);
    EXPECT_LT(orthonormalityError(ut, 5), 1e-13);
    copy = a;
    svdDecompose(copy.data(), 4, 5, 4, w.data(), nullptr, 0, nullptr, 0, work.data());
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(w[i], full.w[i], 1e-14);
}

TEST(Svd, ZeroMatrixGivesZeroValuesAndIdentityFactors)
{
    const Svd d = decompose(std::vector<double>(12, 0.0), 4, 3);
    for (double v : d.w) EXPECT_EQ(v, 0.0);
    EXPECT_LT(orthonormalityError(d.ut, 4), 1e-15);
    EXPECT_LT(orthonormalityError(d.vt, 3), 1e-15);
}

TEST(Svd, BackSubstitutionGivesThePseudoInverse)
{
    if (!haveNumpy()) OMB_SKIP_OR_FAIL("python3 with numpy is not installed");
    for (auto [rows, cols] : {std::pair{6, 4}, std::pair{4, 6}}) {
        const auto a = randomMatrix(rows, cols, 21 + rows);
        const Svd d = decompose(a, rows, cols);
        std::vector<double> x(cols * rows), buffer(rows);
        EXPECT_EQ(svdBackSubstitute(rows, cols, d.w.data(), d.ut.data(), rows, d.vt.data(), cols, nullptr, 0, 0,
                                    x.data(), rows, buffer.data()),
                  std::min(rows, cols));
        const auto expected = numpyValues(a, rows, cols, "np.linalg.pinv(a)");
        ASSERT_EQ(expected.size(), x.size());
        for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], expected[i], 1e-12);
    }
}

TEST(Svd, RankDeficientSystemGivesTheMinimumNormSolution)
{
    // x + y = 2 twice: the minimum-norm solution is (1, 1); the zero value is skipped.
    const std::vector<double> a = {1, 1, 1, 1};
    const Svd d = decompose(a, 2, 2);
    EXPECT_EQ(d.w[1], 0.0);
    const double b[2] = {2, 2};
    double x[2], buffer[1];
    svdBackSubstitute(2, 2, d.w.data(), d.ut.data(), 2, d.vt.data(), 2, b, 1, 1, x, 1, buffer);
    EXPECT_NEAR(x[0], 1.0, 1e-15);
    EXPECT_NEAR(x[1], 1.0, 1e-15);

    // Several right-hand sides at once.
    const double b2[4] = {2, 4, 2, 4};
    double x2[4], buffer2[2];
    svdBackSubstitute(2, 2, d.w.data(), d.ut.data(), 2, d.vt.data(), 2, b2, 2, 2, x2, 2, buffer2);
    EXPECT_NEAR(x2[0], 1.0, 1e-15);
    EXPECT_NEAR(x2[1], 2.0, 1e-15);
    EXPECT_NEAR(x2[2], 1.0, 1e-15);
    EXPECT_NEAR(x2[3], 2.0, 1e-15);
}
