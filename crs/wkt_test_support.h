#pragma once
// Helpers of the coordinate system tests.

#include "crs/wkt_node.h"

namespace omb::test {

// The tree without its AUTHORITY nodes, so that a reader has to go by names
// and values alone.
inline WktNode withoutAuthorities(const WktNode& n)
{
    if (n.kind() != WktNode::Text) return n;
    WktNode r(n.text(), n.quoted());
    for (const WktNode& c : n.children())
        if (c.text() != "AUTHORITY") r.addChild(withoutAuthorities(c));
    return r;
}

} // namespace omb::test
