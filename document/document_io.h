#pragma once
// The seam through which chunks and frames read and write their documents
// ("doc.xml" inside "chunk.zip" and "frame.zip"). The document XML code
// installs its implementation; chunks and frames call it when they load on
// first use and when they are saved.

#include <memory>
#include <string>

#include "base/progress/progress_callback.h"
#include "document/xml/document_context.h"

namespace omb {

class Chunk;
class Frame;

class DocumentIO {
public:
    virtual ~DocumentIO() = default;

    // Reads the chunk document at path into an unloaded chunk; sets the
    // chunk's loaded flag and clears its modified flag without a report.
    virtual void readChunk(DocumentWriteContext& context, const std::shared_ptr<Chunk>& chunk,
                           const std::string& path, const ProgressCallback& progress) = 0;
    // Saves every loaded frame, writes the chunk document to path (through a
    // temporary file), then sets the chunk's path and clears its modified flag.
    virtual void writeChunk(DocumentWriteContext& context, const std::shared_ptr<Chunk>& chunk,
                            const std::string& path, const ProgressCallback& progress) = 0;
    // Reads the frame document at path into an unloaded frame; sets the
    // frame's loaded flag and marks its data unmodified.
    virtual void readFrame(DocumentWriteContext& context, const std::shared_ptr<Chunk>& chunk,
                           const std::shared_ptr<Frame>& frame, const std::string& path) = 0;
    // For a loaded frame: creates the folder of path, sets the frame path,
    // saves the assets and, when the frame is modified, writes its document.
    virtual void writeFrame(DocumentWriteContext& context, const std::shared_ptr<Chunk>& chunk,
                            const std::shared_ptr<Frame>& frame, const std::string& path,
                            const ProgressCallback& progress) = 0;
};

// Installs the process-wide implementation (an empty pointer removes it).
void setDocumentIO(std::shared_ptr<DocumentIO> io);
// The installed implementation; the document XML readers and writers when
// none is installed.
std::shared_ptr<DocumentIO> documentIO();

} // namespace omb
