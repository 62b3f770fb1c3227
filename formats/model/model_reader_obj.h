#pragma once
// ModelReaderOBJ: Wavefront OBJ geometry with its MTL material libraries:
// positions (with per-vertex colours when every vertex has one), texture
// coordinates, polygons cut into fans, one texture page per material in
// order of first use, and the diffuse ("map_Kd"), normal ("map_Bump") and
// occlusion ("map_ao") textures the materials name.
//
// Lines longer than kMaxLineLength fail the read (OBJ) or the library (MTL);
// material libraries and textures are read only from regular files.

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "formats/model/model_reader.h"

namespace omb {

// Texture file paths by texture type, then by material name.
using MaterialMaps = std::map<int, std::map<std::string, std::string>>;

class ModelReaderOBJ : public ModelReader {
public:
    static constexpr size_t kMaxLineLength = 1 << 20;

    bool readEntry(Model& model, ZipReader& archive, const std::string& entry,
                   const ProgressCallback& progress) override;
    bool read(Model& model, const std::string& path, const ProgressCallback& progress) override;

    // The geometry; false when the stream is already failed. Clears both lists.
    bool parseObj(Model& model, std::istream& in, const ProgressCallback& progress);
    // One material library into maps; names resolve against mtlPath.
    bool parseMtl(std::istream& in, MaterialMaps& maps, const std::string& mtlPath);

    // Material names in order of first use by a face: index = texture page.
    std::vector<std::string> materialNames;
    // File names of the "mtllib" statements, in order.
    std::vector<std::string> materialLibraries;

private:
    void loadTextures(Model& model, const MaterialMaps& maps, ZipReader* archive);
};

// Words of a line: blanks separate, a double quote toggles quoting (and is
// dropped), "#" outside quotes ends the line.
std::vector<std::string> splitObjLine(const std::string& line);
// As splitObjLine when the line quotes; otherwise a blank ends a word only
// after the first word or after a word ending in ".mtl", so that library
// names with blanks stay whole.
std::vector<std::string> splitMtllibLine(const std::string& line);
// A map statement: its keyword and the texture path as the last word; an
// unquoted path with blanks after a keyword without options stays whole.
std::vector<std::string> splitMapLine(const std::string& line);

} // namespace omb
