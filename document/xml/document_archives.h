#pragma once
// The doc.xml archives of the project folder: "project.zip" of the
// document, "chunk.zip" of each chunk and "frame.zip" of each frame. Reading
// opens the archive, checks the root and its version and fills the object
// silently; writing saves the children first and replaces the archive
// through a temporary one, so that a failed save leaves the old one intact.

#include <memory>
#include <string>

#include "base/progress/progress_callback.h"
#include "base/xml/xml_element.h"
#include "document/xml/document_context.h"

namespace omb {

class Chunk;
class Frame;
class Workspace;

void readDocumentArchive(DocumentWriteContext& context, const std::shared_ptr<Workspace>& workspace,
                         const std::string& path, const ProgressCallback& progress);
void readChunkArchive(DocumentWriteContext& context, const std::shared_ptr<Chunk>& chunk, const std::string& path,
                      const ProgressCallback& progress);
void readFrameArchive(DocumentWriteContext& context, const std::shared_ptr<Frame>& frame, const std::string& path,
                      const ProgressCallback& progress);

// Throw "Invalid document" for a root of another name and the version
// gate's failure for a newer document.
void readDocumentRoot(DocumentWriteContext& context, const std::shared_ptr<Workspace>& workspace,
                      const XmlElement& root);
void readChunkRoot(DocumentWriteContext& context, const std::shared_ptr<Chunk>& chunk, const XmlElement& root);
void readFrameRoot(DocumentWriteContext& context, const std::shared_ptr<Frame>& frame, const XmlElement& root,
                   const std::string& path);

void writeDocumentArchive(DocumentWriteContext& context, const std::shared_ptr<Workspace>& workspace,
                          const std::string& path, const ProgressCallback& progress);
void writeChunkArchive(DocumentWriteContext& context, const std::shared_ptr<Chunk>& chunk, const std::string& path,
                       const ProgressCallback& progress);
void writeFrameArchive(DocumentWriteContext& context, const std::shared_ptr<Frame>& frame, const std::string& path,
                       const ProgressCallback& progress);

void writeDocumentRoot(DocumentWriteContext& context, const std::shared_ptr<Workspace>& workspace, XmlElement& root,
                       const std::string& path);
void writeChunkRoot(DocumentWriteContext& context, const std::shared_ptr<Chunk>& chunk, XmlElement& root,
                    const std::string& path);
void writeFrameRoot(DocumentWriteContext& context, const std::shared_ptr<Frame>& frame, XmlElement& root,
                    const std::string& path);

// Writes one entry "doc.xml" into path + ".tmp" (a stale one is removed
// first), flushes it to disk and moves it over path. On failure the
// temporary archive is removed and path is untouched.
void writeDocArchive(const std::string& path, const XmlElement& root);

class DocumentIO;
// The readers and writers of this file as the document seam of chunks and
// frames (used unless another one is installed).
std::shared_ptr<DocumentIO> documentXmlIO();

} // namespace omb
