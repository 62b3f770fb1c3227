#include "tasks/project/task_load_project.h"

#include <chrono>
#include <iostream>
#include <stdexcept>

#include "base/fs/path.h"
#include "base/fs/relative_path.h"
#include "base/text.h"
#include "base/xml/xml_io.h"
#include "document/archive/project_archive_reader.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/workspace/workspace.h"
#include "document/xml/document_context.h"

namespace omb {

void TaskLoadProjectParams::code(TaskParamMap& map, const CodingMode& mode)
{
    const TaskLoadProjectParams d;
    map.codeString("path", path, d.path, mode, "Path to project file.");
    map.codeBool("read_only", read_only, d.read_only, mode, "Open project in read only mode.");
    map.codeBool("archive", archive, d.archive, mode, "Override project format when using non-standard file extension.");
}

void TaskLoadProject::readXmlProject(const std::shared_ptr<Workspace>& workspace, const std::string& path,
                                     const ProgressCallback& progress)
{
    const XmlElementPtr root = parseXmlFile(path);
    if (root->name() != "document") throw std::runtime_error("Invalid project file");
    checkProjectVersion(root->attribute("version", std::string()));
    std::string folder = root->attribute("path", std::string());
    if (folder.empty()) throw std::runtime_error("Missing files folder path");
    const size_t at = folder.find("{projectname}");
    if (at != std::string::npos) folder.replace(at, 13, fileStem(path));
    workspace->setDocumentPath(makeAbsoluteLocation(folder, path, false));
    workspace->setLoaded(false);
    workspace->setModified(false, false);
    if (workspace->documentPath().empty()) return;
    if (!workspace->isLoaded()) {
        if (!params_.read_only) workspace->tryLock(false);
        workspace->load(ProgressCallback());
    }
    if (params_.load_all) loadAll(workspace, progress);
}

void TaskLoadProject::loadAll(const std::shared_ptr<Workspace>& workspace, const ProgressCallback& progress)
{
    const std::vector<int> keys = workspace->chunkKeysInOrder();
    for (size_t i = 0; i < keys.size(); ++i) {
        const ProgressAdaptor chunkRange(progress, 100.0 * i / keys.size(), 100.0 * (i + 1) / keys.size());
        const auto chunk = workspace->loadedChunk(keys[i]);
        if (!chunk) continue;
        chunkRange.progress(5);
        const std::vector<int> frames = chunk->frameKeysInOrder();
        for (size_t j = 0; j < frames.size(); ++j) {
            const ProgressAdaptor frameRange(chunkRange, 5 + 95.0 * j / frames.size(), 5 + 95.0 * (j + 1) / frames.size());
            const auto frame = chunk->loadedFrame(frames[j]);
            if (!frame) continue;
            // Bringing every asset into memory.
            frame->allAssets();
            frameRange.progress(100);
        }
        chunkRange.progress(100);
    }
}

void TaskLoadProject::applyToDocument(const std::shared_ptr<Workspace>& workspace, const ProgressCallback& progress)
{
    const std::string extension = toLower(fileExtension(params_.path));
    progress.setStatus("Loading project...");
    params_.path = forwardSlashes(absolutePath(params_.path));
    const auto start = std::chrono::steady_clock::now();
    const ProgressAdaptor reading(progress, 0, 95, true);
    if (extension == ".wdz" || extension == ".qdw")
        throw std::runtime_error("Unsupported project format: " + extension);
    bool archiveKind = true;
    if (extension == ".cvx" || (extension != ".cvz" && !params_.archive)) {
        archiveKind = false;
        readXmlProject(workspace, params_.path, reading);
    } else {
        ProjectArchiveReader reader(workspace);
        reader.load(params_.path, reading);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "loaded project in " << (seconds < 0 ? 0 : seconds) << " sec" << std::endl;
    workspace->setPath(params_.path);
    workspace->setModified(false, true);
    (void)archiveKind; // the photo information of cameras is completed here once cameras carry photos
}

} // namespace omb
