#pragma once
// What every mesh reader shares around the geometry: finding a file that a
// model file names, loading a texture file into a page of the Model (kept
// encoded, as found), merging duplicate texture coordinates, and the UDIM
// post-processing of an import.

#include <cstdint>
#include <string>

#include "document/mesh/model.h"

namespace omb {

class Mesh;
class ZipReader;

// Where a file named by a model file lies. A name with a slash or backslash
// is resolved as a location against the referencing path's folder (against
// a relative referencing path, such as an archive entry, the result stays
// relative); a bare name is put beside the referencing path (or returned as
// it is when that path has no folder).
std::string resolveReferencedPath(const std::string& name, const std::string& referencingPath);

// Loads a texture file into a page. Only regular files are read; the header
// must be a readable image, else file_io_error "Can't load texture: <path>".
void loadTextureFile(Model& model, int type, uint64_t page, const std::string& path);
// The same from an archive entry, unchecked.
void loadTextureFromArchive(Model& model, int type, uint64_t page, ZipReader& archive, const std::string& entry);

// Moves the faces of a model laid out in UDIM tiles (coordinates beyond the
// unit square) to one page per tile: tile t = floor(u) + 10 floor(v) of the
// face centroid; tiles are numbered to pages in ascending order, each page
// keeping the diffuse image its faces used, and the coordinates move back
// into the unit square. Prints "UDIM layout detected - materials reassigned".
void decodeUdimLayout(Model& model);

// Merges texture coordinates equal in u and v; the list becomes sorted by
// (u, v) and the texture faces are renumbered.
void mergeDuplicateTexCoords(Mesh& mesh);

// Throws file_io_error "Can't open file: Not a regular file: <path>" unless
// the path names a regular file (a folder, device or pipe is never read).
void requireRegularFile(const std::string& path);

} // namespace omb
