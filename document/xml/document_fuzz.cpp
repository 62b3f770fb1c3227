// Fuzzing entry: the doc.xml roots of a project, in both project forms, read
// or fail cleanly. The first byte picks the root: the folder project's
// document, chunk or frame, or the single-file project's document.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "base/xml/xml_io.h"
#include "document/archive/project_archive_reader.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/workspace/workspace.h"
#include "document/xml/document_archives.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    omb::XmlElementPtr root;
    if (!omb::parseXmlBuffer(root, std::string(reinterpret_cast<const char*>(data) + 1, size - 1), false)) return 0;
    // A workspace without a project folder: reading creates no files.
    auto workspace = omb::Workspace::create();
    try {
        omb::DocumentWriteContext context;
        switch (data[0] % 4) {
        case 0: omb::readDocumentRoot(context, workspace, *root); break;
        case 1: omb::readChunkRoot(context, workspace->addChunkWithKey(0), *root); break;
        case 2: {
            auto chunk = workspace->addChunkWithKey(0);
            omb::readFrameRoot(context, chunk->addFrame(), *root, std::string());
            break;
        }
        default: {
            omb::ProjectArchiveReader reader(workspace);
            reader.readDocument(*root);
            break;
        }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
