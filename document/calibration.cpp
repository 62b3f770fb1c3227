#include "document/calibration.h"

#include <cmath>
#include <numbers>

namespace omb {

bool isFrameFamily(int32_t type)
{
    return type == SensorTypeFrame || type == SensorTypeFisheye || type == SensorTypeEquidistantFisheye ||
           type == SensorTypeEquisolidFisheye;
}

void RpcModel::setImageScale(const std::array<double, 2>& scale)
{
    imageScale = scale;
    for (size_t i = 0; i < 2; ++i) inverseImageScale[i] = scale[i] != 0 ? 1 / scale[i] : 0;
}

void RpcModel::setObjectScale(const std::array<double, 3>& scale)
{
    objectScale = scale;
    for (size_t i = 0; i < 3; ++i) inverseObjectScale[i] = scale[i] != 0 ? 1 / scale[i] : 0;
}

Calibration::Calibration(int32_t t, uint64_t w, uint64_t h) : type(t), width(w), height(h)
{
    const double dw = static_cast<double>(w), dh = static_cast<double>(h);
    const double diagonal = std::sqrt((dw * dw + dh * dh) / 1872); // 1872 = 36^2 + 24^2
    switch (t) {
    case 0:
    case 1:
        f = 50 * diagonal;
        break;
    case 2:
    case 3:
    case 10:
        f = 20 * diagonal;
        break;
    case 4:
    case 6:
        f = dw / (2 * std::numbers::pi);
        break;
    case 5:
    case 7:
        f = dh / (2 * std::numbers::pi);
        break;
    case 8:
        f = 1;
        break;
    default:
        break;
    }
}

double* Calibration::param(int index)
{
    double* const terms[18] = {&f, &cx, &cy, &b1, &b2, &b3, &k1, &k2, &k3, &k4, &p1, &p2, &p3, &p4, &s1, &s2, &s3, &s4};
    return index >= 0 && index < 18 ? terms[index] : nullptr;
}

const double* Calibration::param(int index) const
{
    return const_cast<Calibration*>(this)->param(index);
}

void Calibration::copyParams(const Calibration& from, int32_t mask)
{
    for (int i = 0; i < 18; ++i)
        if (mask & (1 << i)) *param(i) = *from.param(i);
}

int vignettingSlot(int i, int j)
{
    static const int pairs[10][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {0, 2}, {1, 1}, {3, 0}, {0, 3}, {2, 1}, {1, 2}};
    for (int s = 0; s < 10; ++s)
        if (pairs[s][0] == i && pairs[s][1] == j) return s;
    return -1;
}

} // namespace omb
