#pragma once
// Pieces shared by the model import and export tasks: the shift and axis
// matrices, the check that two systems meet without a coordinate
// operation, moving a model's vertices, and the export file names.

#include <memory>
#include <string>

#include "base/geom/matrix.h"
#include "base/geom/vector.h"

namespace omb {

class CoordinateSystem;
class MeshModel;

// Translation by v.
matrix4x4<double> translationMatrix(const vector3<double>& v);
// Translation by -shift.
matrix4x4<double> shiftMatrix(const vector3<double>& shift);
// The y-up axes of glTF: rows (1,0,0,0), (0,0,1,0), (0,-1,0,0), (0,0,0,1).
matrix4x4<double> gltfAxesMatrix();

// Passes when points need no coordinate operation between the systems
// (either undefined, both on a local datum, or equal); otherwise throws
// std::runtime_error "Unsupported coordinate system transformation".
void requireMatrixOnlyOperation(const CoordinateSystem& source, const CoordinateSystem& target);

// Moves the model's mesh by m (a copy of the mesh replaces it); nothing for
// the identity or a model without mesh.
void transformModel(MeshModel& model, const matrix4x4<double>& m);

// A label made safe to stand for one file name: "/" and "\" become "_",
// and "", "." and ".." become "_", so that it never names a folder above.
std::string fileNameFromLabel(const std::string& label);

// The output path of a model export: the template's "asset" and
// "chunklabel" placeholders take the model record's and the chunk's labels
// made safe by fileNameFromLabel (labels come from project files), then the
// frame's and project's placeholders are filled.
std::string expandExportPath(const std::string& pathTemplate, const std::shared_ptr<MeshModel>& model);

// The world file: two lines "0,0,0 x,y,z" and "1,0,1 x,y,z" with each
// point's image under m, 17 significant digits. False when the stream failed.
bool writeWorldFile(const std::string& path, const matrix4x4<double>& m);

} // namespace omb
