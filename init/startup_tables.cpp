#include "init/startup_tables.h"

#include "document/xml/document_context.h"
#include "formats/model/mesh_entry_coding.h"

namespace omb {

void registerStartupTables()
{
    installMeshEntryCoding();
    // Project documents are accepted up to the version this program writes.
    setSupportedDocumentVersion(kHighestWrittenDocumentVersion);
}

} // namespace omb
