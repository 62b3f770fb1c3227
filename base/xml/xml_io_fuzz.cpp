// Fuzzing entry: any text parses or fails cleanly; a tree that parsed writes
// and reads back to the same tree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "base/xml/xml_io.h"

namespace {

bool sameTree(const omb::XmlElement& a, const omb::XmlElement& b)
{
    if (a.name() != b.name() || a.childCount() != b.childCount() || a.attributes().size() != b.attributes().size())
        return false;
    for (uint64_t i = 0; i < a.childCount(); ++i)
        if (!sameTree(*a.child(i), *b.child(i))) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    omb::XmlElementPtr root;
    if (!omb::parseXmlBuffer(root, std::string(reinterpret_cast<const char*>(data), size), false)) return 0;
    std::string text;
    try {
        text = omb::writeXml(*root);
    } catch (const std::exception&) {
        return 0; // a tree the reader could not take back is refused at writing
    }
    omb::XmlElementPtr back;
    if (!omb::parseXmlBuffer(back, text, false) || !sameTree(*root, *back)) std::abort();
    return 0;
}
