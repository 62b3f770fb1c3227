// Writes the sample model bundled with the application: a bumpy sphere with
// a latitude-longitude texture atlas whose colour texture carries lighting
// baked over a multi-colour albedo (a directional light's shading and
// ambient occlusion in the bumps' valleys), as OBJ + MTL + PNG through the
// model writer. Usage: make_sample_model <output.obj>
//
// 40 latitude bands and 80 longitude segments: 3,122 vertices, 6,240 faces,
// one 1024 x 1024 RGB page.

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

#include "base/progress/progress_callback.h"
#include "document/mesh/model.h"
#include "formats/model/model_writer_obj.h"
#include "image/io/image_format.h"
#include "image/typed_image.h"

namespace {

using omb::vector3;

constexpr int kBands = 40;
constexpr int kSegments = 80;
constexpr int kTextureSize = 1024;
constexpr double kPi = 3.14159265358979323846;

// Radius of the surface at polar angle theta (0 at the top) and longitude phi.
double radius(double theta, double phi)
{
    return 1.0 + 0.06 * std::sin(6 * theta) * std::cos(5 * phi) + 0.03 * std::sin(11 * phi + 3 * theta);
}

vector3<double> surfacePoint(double theta, double phi)
{
    const double r = radius(theta, phi);
    return {r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi), r * std::cos(theta)};
}

vector3<double> surfaceNormal(double theta, double phi)
{
    const double h = 1e-4;
    const double t = std::clamp(theta, 2 * h, kPi - 2 * h);
    const vector3<double> dt = surfacePoint(t + h, phi) - surfacePoint(t - h, phi);
    const vector3<double> dp = surfacePoint(t, phi + h) - surfacePoint(t, phi - h);
    vector3<double> n{dt.y * dp.z - dt.z * dp.y, dt.z * dp.x - dt.x * dp.z, dt.x * dp.y - dt.y * dp.x};
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return {n.x / len, n.y / len, n.z / len};
}

// Surface colour: four hue regions by longitude, a band of stripes and fine
// speckle, so that a de-lit result shows several distinct colours.
vector3<double> albedo(double theta, double phi)
{
    static const vector3<double> colours[4] = {
        {0.80, 0.25, 0.20}, {0.25, 0.65, 0.30}, {0.25, 0.40, 0.85}, {0.90, 0.80, 0.30}};
    const double sector = std::fmod(phi / (2 * kPi) * 4 + 4, 4.0);
    const int a = int(sector) % 4;
    const int b = (a + 1) % 4;
    const double f = std::clamp((sector - a - 0.85) / 0.15, 0.0, 1.0);
    vector3<double> c{colours[a].x * (1 - f) + colours[b].x * f, colours[a].y * (1 - f) + colours[b].y * f,
                      colours[a].z * (1 - f) + colours[b].z * f};
    if (std::fabs(theta - kPi / 2) < 0.12 && std::sin(phi * 24) > 0) c = {0.92, 0.92, 0.88};
    const double speckle = 0.94 + 0.06 * std::sin(phi * 157 + theta * 211) * std::sin(theta * 97);
    return {c.x * speckle, c.y * speckle, c.z * speckle};
}

// Light reaching the surface: ambient dimmed by occlusion in the valleys of
// the bumps, plus a directional light from the upper left front.
double lighting(double theta, double phi)
{
    const vector3<double> n = surfaceNormal(theta, phi);
    const vector3<double> light{-0.45, -0.55, 0.70};
    const double l = std::sqrt(light.x * light.x + light.y * light.y + light.z * light.z);
    const double diffuse = std::max(0.0, (n.x * light.x + n.y * light.y + n.z * light.z) / l);
    const double bump = (radius(theta, phi) - 1.0) / 0.09; // about -1 .. 1
    const double occlusion = std::clamp(0.72 + 0.28 * bump, 0.35, 1.0);
    return 0.35 * occlusion + 0.85 * diffuse * (0.6 + 0.4 * occlusion);
}

omb::ImageBlob makeTexture()
{
    omb::typed_image<uint8_t> page(kTextureSize, kTextureSize,
                                   omb::ChannelLayout::fromPreset(omb::ChannelLayout::PresetRGB));
    for (int y = 0; y < kTextureSize; ++y) {
        // Image row 0 is the top of the atlas: v = 1, the north pole.
        const double v = 1.0 - (y + 0.5) / kTextureSize;
        const double theta = (1.0 - v) * kPi;
        for (int x = 0; x < kTextureSize; ++x) {
            const double phi = (x + 0.5) / kTextureSize * 2 * kPi;
            const vector3<double> c = albedo(theta, phi);
            const double light = lighting(theta, phi);
            const double rgb[3] = {c.x * light, c.y * light, c.z * light};
            for (int k = 0; k < 3; ++k)
                page.at(x, y, k) = uint8_t(std::lround(std::clamp(std::pow(rgb[k], 1 / 2.2), 0.0, 1.0) * 255));
        }
    }
    return omb::blobFromImage(page, omb::ImageFormatPNG);
}

omb::Model makeSphere()
{
    omb::Model model;
    omb::Mesh& mesh = *model.mesh();
    // Vertex 0 the north pole, then the rings, then the south pole.
    mesh.vertices.push_back({0, 0, float(radius(0, 0)), 0});
    for (int i = 1; i < kBands; ++i)
        for (int j = 0; j < kSegments; ++j) {
            const vector3<double> p = surfacePoint(kPi * i / kBands, 2 * kPi * j / kSegments);
            mesh.vertices.push_back({float(p.x), float(p.y), float(p.z), 0});
        }
    const uint32_t south = uint32_t(mesh.vertices.size());
    mesh.vertices.push_back({0, 0, -float(radius(kPi, 0)), 0});
    auto ring = [](int i, int j) { return uint32_t(1 + (i - 1) * kSegments + j % kSegments); };

    // Texture coordinates on a (kBands + 1) x (kSegments + 1) grid; the last
    // column repeats the first at u = 1, the pole rows sit mid-segment.
    for (int i = 0; i <= kBands; ++i)
        for (int j = 0; j <= kSegments; ++j) {
            const double u = (i == 0 || i == kBands) ? (j + 0.5) / kSegments : double(j) / kSegments;
            mesh.texCoords.push_back({float(u), float(1.0 - double(i) / kBands)});
        }
    auto tc = [](int i, int j) { return uint32_t(i * (kSegments + 1) + j); };
    auto add = [&mesh](uint32_t a, uint32_t b, uint32_t c, uint32_t ta, uint32_t tb, uint32_t tcc) {
        mesh.faces.push_back({{a, b, c}});
        mesh.texFaces.push_back({{ta, tb, tcc}, 0});
    };
    for (int j = 0; j < kSegments; ++j) {
        add(0, ring(1, j), ring(1, j + 1), tc(0, j), tc(1, j), tc(1, j + 1));
        for (int i = 1; i < kBands - 1; ++i) {
            add(ring(i, j), ring(i + 1, j), ring(i + 1, j + 1), tc(i, j), tc(i + 1, j), tc(i + 1, j + 1));
            add(ring(i, j), ring(i + 1, j + 1), ring(i, j + 1), tc(i, j), tc(i + 1, j + 1), tc(i, j + 1));
        }
        add(ring(kBands - 1, j), south, ring(kBands - 1, j + 1), tc(kBands - 1, j), tc(kBands, j),
            tc(kBands - 1, j + 1));
    }
    model.setTextureImage(0, makeTexture(), omb::Model::DiffuseMap);
    return model;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "Usage: make_sample_model <output.obj>" << std::endl;
        return 2;
    }
    try {
        const omb::Model model = makeSphere();
        omb::ModelWriterOBJ writer;
        writer.textureFormat = omb::ImageFormatPNG;
        writer.saveNormals = false;
        writer.comment = "Ombrasque sample model";
        if (!writer.writeFile(model, argv[1], omb::ProgressCallback())) {
            std::cerr << "Error: Can't write " << argv[1] << std::endl;
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
