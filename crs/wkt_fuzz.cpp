// Fuzzing entry point of the coordinate system text readers: any text a
// project, a model's side file or the user may give (WKT1 in both dialects,
// PROJ.4, authority codes). Whatever reads is written back and read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "crs/coordinate_system.h"
#include "crs/wkt1.h"
#include "crs/wkt_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    const omb::WktNode tree = omb::WktNode::parse(text);
    (void)tree.toString();
    omb::CoordinateSystem fromTree;
    (void)omb::readWkt1(tree, fromTree);

    omb::CoordinateSystem system;
    if (!system.init(text)) return 0;
    const std::string written = system.toWkt(true);
    if (!written.empty()) {
        omb::CoordinateSystem back;
        (void)back.init(written);
    }
    return 0;
}
