#include "tasks/project/task_save_project.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <stdexcept>

#include "base/errors.h"
#include "base/failure.h"
#include "base/fs/file_basics.h"
#include "base/fs/file_ops.h"
#include "base/fs/file_query.h"
#include "base/fs/path.h"
#include "base/text.h"
#include "document/archive/project_archive_writer.h"
#include "document/path_templates.h"
#include "document/processing_settings.h"
#include "document/workspace/workspace.h"

namespace omb {

namespace {

void removeIfPresent(const std::string& path)
{
    try {
        removeFile(path); // a file or a link, never followed
    } catch (const std::exception& e) {
        printErrorText(e.what());
    }
}

// The temporary archive reaches the disk before it replaces the target.
void syncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void TaskSaveProjectParams::code(TaskParamMap& map, const CodingMode& mode)
{
    const TaskSaveProjectParams d;
    map.codeString("path", path, d.path, mode, "Path to project.");
    map.codeText("version", version, d.version, mode, "Project version to save.");
    map.codeKeySet("chunks", chunks, d.chunks, mode, "List of chunks to be saved.");
    map.codeBool("archive", archive, d.archive, mode, "Override project format when using non-standard file extension.");
}

void TaskSaveProject::applyToDocument(const std::shared_ptr<Workspace>& workspace, const ProgressCallback& progress)
{
    progress.setStatus("Saving project...");
    const std::string target = forwardSlashes(absolutePath(expandPathTemplate(params_.path, workspace, 0)));
    createDirectories(parentDirectory(target));
    const auto start = std::chrono::steady_clock::now();
    const std::string extension = toLower(fileExtension(target));
    const bool archive = extension == ".cvz" || (extension != ".cvx" && params_.archive);
    if (!archive) {
        if (target == workspace->path()) {
            workspace->save(progress);
        } else {
            const auto copy = params_.chunks.empty() ? workspace->saveAs(target, progress)
                                                     : workspace->saveAs(target, params_.chunks, progress);
            if (!copy) throw file_io_error("Can't save project");
        }
    } else {
        ProjectArchiveWriter writer;
        // An unknown version is refused: saving it as another version would
        // hand the user a file of a version they did not ask for.
        if (!params_.version.empty() && !writer.setVersion(params_.version))
            throw invalid_parameter("Unsupported project version: " + params_.version);
        writer.setWriteMarkers(params_.write_markers);
        writer.setAbsolutePaths(processingSettings().projectAbsolutePaths);
        writer.setCompressionLevel(static_cast<int>(processingSettings().projectCompressionLevel));
        writer.setChunkKeys(params_.chunks);
        const std::string temporary = target + ".tmp";
        // A leftover of an earlier failed save is never taken for this one.
        removeIfPresent(temporary);
        try {
            if (!writer.save(workspace, temporary, progress)) throw file_io_error("Can't save project");
            syncFile(temporary);
        } catch (...) {
            removeIfPresent(temporary);
            throw;
        }
        replaceFile(target, temporary);
        if (params_.chunks.empty() && workspace->documentPath().empty()) workspace->setPath(target);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "saved project in " << (seconds < 0 ? 0 : seconds) << " sec" << std::endl;
}

} // namespace omb
