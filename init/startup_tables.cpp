#include "init/startup_tables.h"

#include "formats/model/mesh_entry_coding.h"

namespace omb {

void registerStartupTables()
{
    installMeshEntryCoding();
}

} // namespace omb
