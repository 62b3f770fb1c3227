#pragma once
// Template body of writeToTarget (model_writer.h).

#include <ios>

#include "base/io/memory_buffer.h"
#include "base/io/utf8_fstream.h"
#include "base/io/zip_writer.h"

namespace omb {

template <class Fill>
bool writeToTarget(const WriteTarget& target, const std::string& path, bool binaryFile, Fill&& fill)
{
    if (target.archive) {
        std::ostream& out = target.archive->openFile(path, true);
        if (!fill(out)) return false;
        return !out.fail();
    }
    if (target.files) {
        omemorystream out;
        if (!fill(static_cast<std::ostream&>(out))) return false;
        if (out.fail()) return false;
        return addMemoryFile(*target.files, path, out.str());
    }
    utf8::ofstream out(path, binaryFile ? std::ios::out | std::ios::binary : std::ios::out);
    if (!fill(static_cast<std::ostream&>(out))) return false;
    out.close();
    return !out.fail();
}

} // namespace omb
