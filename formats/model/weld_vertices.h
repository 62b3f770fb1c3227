#pragma once
// Vertex welding of meshes read from formats that repeat shared vertices.

namespace omb {

class Mesh;

// Keeps one vertex (with its confidence and, when the mesh has one colour per
// vertex, its colour) for each run of exactly equal float positions; two
// positions holding a NaN count as different. The kept vertices become the
// vertex array sorted by x, then y, then z, and every face is renumbered.
// Texture coordinates are not touched. A mesh without vertices or without
// faces is left unchanged.
void weldVertices(Mesh& mesh);

} // namespace omb
