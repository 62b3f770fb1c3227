#pragma once
// Children of the "document" root: "chunks", "geoids" and "meta".

#include <memory>
#include <string>
#include <vector>

#include "base/xml/xml_element.h"
#include "document/xml/document_context.h"

namespace omb {

class Chunk;
class Workspace;

bool readDocument(DocumentWriteContext& context, const XmlElement* root, const std::shared_ptr<Workspace>& workspace);
bool writeDocument(DocumentWriteContext& context, XmlElement* root, const std::shared_ptr<Workspace>& workspace,
                   const std::string& basePath);
// Finds or creates each listed chunk, sets its archive path (not loaded) and
// removes the chunks not listed. A path outside the context's data folder
// fails with "Invalid chunk.path: <path>".
std::vector<std::shared_ptr<Chunk>> readChunks(DocumentWriteContext& context, const XmlElement& element,
                                               const std::shared_ptr<Workspace>& workspace);
XmlElement* writeChunks(DocumentWriteContext& context, XmlElement* root, const std::shared_ptr<Workspace>& workspace,
                        const std::string& basePath);
void readGeoids(DocumentWriteContext& context, const XmlElement& element, const std::shared_ptr<Workspace>& workspace);
XmlElement* writeGeoids(DocumentWriteContext& context, XmlElement* root, const std::shared_ptr<Workspace>& workspace,
                        const std::string& basePath);

} // namespace omb
