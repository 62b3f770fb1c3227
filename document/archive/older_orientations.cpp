// Camera orientations of the oldest single-file projects: a camera's pose
// and intrinsic calibration given apart from the camera, as a 3x4
// projection matrix or as a rotation and translation.

#include <cmath>
#include <stdexcept>

#include "document/archive/project_archive_reader.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/sensor.h"
#include "document/xml/calibration_elements.h"
#include "document/xml/elements.h"

namespace omb {

namespace {

using M3 = matrix3x3<double>;

// A rotation by Givens that zeroes a[i][j] against a[i][k] when applied
// from the right (columns j and k).
M3 givens(const M3& a, int i, int j, int k)
{
    M3 q = M3::identity();
    const double r = std::hypot(a(i, j), a(i, k));
    if (r == 0) return q;
    const double c = a(i, k) / r, s = a(i, j) / r;
    q(j, j) = c;
    q(k, k) = c;
    q(j, k) = s;
    q(k, j) = -s;
    return q;
}

// M = K R with K upper triangular and R a proper rotation; the diagonal of
// K is made positive where the determinant of M allows it.
void rqDecompose(const M3& m, M3& k, M3& r)
{
    M3 a = m;
    const M3 qx = givens(a, 2, 1, 2);
    a = a * qx;
    const M3 qy = givens(a, 2, 0, 2);
    a = a * qy;
    const M3 qz = givens(a, 1, 0, 1);
    a = a * qz;
    k = a;
    r = (qx * qy * qz).transposed();
    for (int d = 0; d < 3; ++d)
        if (k(d, d) < 0) {
            for (int i = 0; i < 3; ++i) k(i, d) = -k(i, d);
            for (int j = 0; j < 3; ++j) r(d, j) = -r(d, j);
        }
    if (r.determinant() < 0) {
        k = k * -1.0;
        r = r * -1.0;
    }
}

// The rigid transform with rotation rot and translation t.
matrix4x4<double> rigid(const M3& rot, const vector3<double>& t)
{
    matrix4x4<double> m = matrix4x4<double>::identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.m[4 * i + j] = rot(i, j);
    m.m[3] = t.x;
    m.m[7] = t.y;
    m.m[11] = t.z;
    return m;
}

} // namespace

void ProjectArchiveReader::readOlderCameraOrientation(const XmlElement& element)
{
    const int id = intAttribute(element, "photo", intAttribute(element, "photo_id", -1));
    if (id == -1) throw std::runtime_error("Missing camera id");
    const auto it = cameras_.find(id);
    if (it == cameras_.end()) throw std::runtime_error("Invalid camera.photo_id: " + std::to_string(id));
    const auto camera = it->second;
    const auto sensor = camera->sensor();
    if (!sensor) throw std::runtime_error("Null sensor");
    Calibration c;
    c.width = sensor->width();
    c.height = sensor->height();
    matrix4x4<double> transform; // zero unless the element gives a pose
    M3 rotation;
    double t[3] = {0, 0, 0};
    bool haveR = false, haveT = false;
    for (const XmlElement* child : element.children()) {
        const std::string& name = child->name();
        if (name == "point_indices") {
            if (child->hasAttribute("path")) notLoaded("point_indices");
        } else if (name == "P") {
            double p[12] = {};
            parseDoubles(child->text(), p, 12);
            if (p[8] == 0 && p[9] == 0 && p[10] == 0) {
                notLoaded("affine projection");
                continue;
            }
            const M3 m{{p[0], p[1], p[2], p[4], p[5], p[6], p[8], p[9], p[10]}};
            M3 k, r;
            rqDecompose(m, k, r);
            const vector3<double> centre = m.inverse() * vector3<double>{-p[3], -p[7], -p[11]};
            c.f = k(1, 1);
            c.cx = k(0, 2) - static_cast<double>(c.width) / 2;
            c.cy = k(1, 2) - static_cast<double>(c.height) / 2;
            c.b1 = k(0, 0) - k(1, 1);
            c.b2 = k(0, 1);
            transform = rigid(r.transposed(), centre);
        } else if (name == "K") {
            double k[4] = {};
            parseDoubles(child->text(), k, 4);
            c.k1 = k[0];
            c.k2 = k[1];
            c.p2 = k[2];
            c.p1 = k[3];
        } else if (name == "R") {
            parseDoubles(child->text(), rotation.m, 9);
            haveR = true;
        } else if (name == "t") {
            parseDoubles(child->text(), t, 3);
            haveT = true;
        } else if (name == "calibration") {
            c = readCalibration(child);
        }
    }
    if (haveR && haveT) {
        const M3 rt = rotation.transposed();
        const vector3<double> centre = rt * vector3<double>{-t[0], -t[1], -t[2]};
        transform = rigid(rt, centre);
    }
    camera->setTransform(transform);
    sensor->setAdjustedCalibration(c);
}

} // namespace omb
