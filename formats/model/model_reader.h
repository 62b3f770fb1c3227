#pragma once
// ModelReader: the interface through which every mesh format is read into a
// Model, and the factory that makes the reader of a format code. The base
// maps vertex positions from file coordinates into internal ones: through
// the inverse of an optional coordinate transformer, then minus a shift that
// the first vertex may fix. Readers read positions as doubles and narrow to
// float only after the mapping.
//
// A reader serves one read on one thread. Files a model names (material
// libraries, textures) are resolved against the model's path or entry; a
// side file that fails is reported as one "Error: " line on standard error
// and never fails the read.

#include <memory>
#include <string>

#include "base/geom/vector.h"
#include "base/progress/progress_callback.h"

namespace omb {

class CoordinateTransformer;
class Model;
class ZipReader;

class ModelReader {
public:
    virtual ~ModelReader();

    // The model stored in an entry of an open archive; files it names are
    // further entries. The base returns false and touches nothing.
    virtual bool readEntry(Model& model, ZipReader& archive, const std::string& entry,
                           const ProgressCallback& progress);
    // The model of the file at path (UTF-8). The base returns false.
    virtual bool read(Model& model, const std::string& path, const ProgressCallback& progress);

    // A transformer, a shift still to be fixed or a non-zero shift (NaN
    // counts as non-zero).
    bool needsTransform() const;
    // Inverse transformation, then the first vertex fixes the shift when it
    // is not fixed yet, then the shift is subtracted.
    void transformVertex(vector3<double>& p);

    // Not owned; the caller keeps it alive until the read returns.
    const CoordinateTransformer* transformer = nullptr;
    vector3<double> shift{0, 0, 0};
    bool shiftFixed = true;
};

// The reader of a ModelFormat code, or null for a code without one.
std::unique_ptr<ModelReader> createModelReader(int code);

} // namespace omb
