#include "formats/tasks/model_task_support.h"

#include <fstream>
#include <stdexcept>

#include "base/values/path_template.h"
#include "crs/coordinate_system.h"
#include "document/asset_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/mesh/mesh_model.h"
#include "document/path_templates.h"

namespace omb {

matrix4x4<double> translationMatrix(const vector3<double>& v)
{
    return matrix4x4<double>::fromRotationTranslation(matrix3x3<double>::identity(), v);
}

matrix4x4<double> shiftMatrix(const vector3<double>& shift)
{
    return translationMatrix({-shift.x, -shift.y, -shift.z});
}

matrix4x4<double> gltfAxesMatrix()
{
    return {{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}};
}

void requireMatrixOnlyOperation(const CoordinateSystem& source, const CoordinateSystem& target)
{
    if (!source.isDefined() || !target.isDefined()) return;
    if (source.hasLocalDatum() && target.hasLocalDatum()) return;
    if (source == target) return;
    throw std::runtime_error("Unsupported coordinate system transformation");
}

void transformModel(MeshModel& model, const matrix4x4<double>& m)
{
    if (m == matrix4x4<double>::identity()) return;
    const MeshPtr mesh = model.model(true);
    if (!mesh) return;
    const MeshPtr moved = mesh->clone();
    // Applied in double, narrowed once.
    for (auto& v : moved->vertices) {
        const vector3<double> q = m.transformPoint({v.x, v.y, v.z});
        v.x = static_cast<float>(q.x);
        v.y = static_cast<float>(q.y);
        v.z = static_cast<float>(q.z);
    }
    model.setModel(moved);
}

std::string fileNameFromLabel(const std::string& label)
{
    std::string name = label;
    for (char& c : name)
        if (c == '/' || c == '\\') c = '_';
    if (name.empty() || name == "." || name == "..") return "_";
    return name;
}

std::string expandExportPath(const std::string& pathTemplate, const std::shared_ptr<MeshModel>& model)
{
    std::string text = pathTemplate;
    std::shared_ptr<Frame> frame;
    if (model) {
        if (const auto record = model->assetBase())
            replacePlaceholder(text, "asset", fileNameFromLabel(record->label()));
        frame = model->frame();
    }
    if (const auto chunk = frame ? frame->chunk() : nullptr)
        replacePlaceholder(text, "chunklabel", fileNameFromLabel(chunk->label()));
    return expandPathTemplate(text, frame, 0);
}

bool writeWorldFile(const std::string& path, const matrix4x4<double>& m)
{
    std::ofstream out(path);
    out.precision(17);
    const vector3<double> points[2] = {{0, 0, 0}, {1, 0, 1}};
    for (const auto& p : points) {
        const vector3<double> q = m.transformPoint(p);
        out << p.x << "," << p.y << "," << p.z << " " << q.x << "," << q.y << "," << q.z << "\n";
    }
    out.close();
    return out.good();
}

} // namespace omb
