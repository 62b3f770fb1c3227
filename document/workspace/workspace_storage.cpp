// The workspace and its project folder: paths, the lock, loading, opening,
// saving in place and as a new project, and the pending file lists.

#include <iostream>
#include <mutex>
#include <stdexcept>

#include "base/fs/file_basics.h"
#include "base/fs/file_ops.h"
#include "base/fs/path.h"
#include "base/fs/relative_path.h"
#include "base/mutex_pool.h"
#include "base/xml/xml_element.h"
#include "base/xml/xml_io.h"
#include "crs/coordinate_operation_context.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/frame_objects.h"
#include "document/detail/reading_scope.h"
#include "document/lock_file.h"
#include "document/processing_settings.h"
#include "document/workspace/workspace.h"
#include "document/xml/document_archives.h"
#include "document/xml/elements.h"

namespace omb {

namespace {

std::string lockPathFor(const std::string& documentPath)
{
    if (documentPath.empty()) return std::string();
    return parentDirectory(documentPath) + "/lock";
}

std::string folderFile(const std::string& documentPath, const char* name)
{
    if (documentPath.empty()) return std::string();
    return parentDirectory(documentPath) + "/" + name;
}

} // namespace

std::string Workspace::path() const
{
    std::lock_guard lock(mutex());
    return projectPath_;
}

void Workspace::setPath(const std::string& path)
{
    std::lock_guard lock(mutex());
    projectPath_ = path;
}

std::string Workspace::documentPath() const
{
    std::lock_guard lock(mutex());
    return documentPath_;
}

void Workspace::setDocumentPath(const std::string& path)
{
    if (lockPathFor(path) != lockPathFor(documentPath())) {
        releaseLock();
        std::lock_guard lock(mutex());
        readOnly_ = true;
    }
    std::lock_guard lock(mutex());
    documentPath_ = path;
}

std::string Workspace::dataFolder() const
{
    const std::string d = documentPath();
    return d.empty() ? std::string() : parentDirectory(d);
}

bool Workspace::isLoaded() const
{
    std::lock_guard lock(mutex());
    return loaded_;
}

void Workspace::setLoaded(bool loaded)
{
    std::lock_guard lock(mutex());
    loaded_ = loaded;
}

bool Workspace::isReadOnly() const
{
    std::lock_guard lock(mutex());
    return readOnly_;
}

void Workspace::setReadOnly(bool readOnly)
{
    std::lock_guard lock(mutex());
    readOnly_ = readOnly;
}

bool Workspace::isLockHeld() const
{
    std::lock_guard lock(mutex());
    return lockHeld_;
}

std::string Workspace::geoidsFolder() const
{
    return folderFile(documentPath(), "geoids");
}

std::string Workspace::lockPath() const
{
    return lockPathFor(documentPath());
}

std::string Workspace::jobDatabasePath() const
{
    return folderFile(documentPath(), "job.db");
}

std::set<std::string> Workspace::usedFiles()
{
    std::set<std::string> files;
    const std::string d = documentPath();
    if (!d.empty()) files.insert(d);
    for (const auto& c : chunks())
        if (c && c->isLoaded())
            for (const auto& f : c->files()) files.insert(f);
    if (const auto g = geoids())
        for (const auto& p : g->gridPaths()) files.insert(p);
    return files;
}

bool Workspace::tryLock(bool force)
{
    const std::string lockFile = lockPath();
    if (lockFile.empty()) return true;
    std::lock_guard lock(mutex());
    if (lockHeld_) return true;
    lockHeld_ = LockFile::lock(lockFile, force);
    readOnly_ = !lockHeld_;
    return lockHeld_;
}

void Workspace::releaseLock()
{
    const std::string lockFile = lockPath();
    if (lockFile.empty()) return;
    std::lock_guard lock(mutex());
    if (lockHeld_ && LockFile::unlock(lockFile)) {
        readOnly_ = true;
        lockHeld_ = false;
    }
}

bool Workspace::isLockAbandoned() const
{
    const std::string lockFile = lockPath();
    if (lockFile.empty()) return true;
    return LockFile::canLock(lockFile);
}

std::string Workspace::lockOwner() const
{
    const std::string lockFile = lockPath();
    std::lock_guard lock(mutex());
    return LockFile::readOwner(lockFile);
}

void Workspace::load(const ProgressCallback& progress)
{
    if (isLoaded()) return;
    std::lock_guard loading(MutexPool::instance().mutexFor(this));
    if (isLoaded()) return;
    try {
        discardCreatedFiles();
        DocumentWriteContext context;
        detail::DocumentReadScope reading;
        readDocumentArchive(context, selfAs<Workspace>(), documentPath(), progress);
        dropPendingFiles(true, true);
    } catch (...) {
        dropPendingFiles(true, true);
        throw;
    }
}

bool Workspace::open(const std::string& projectFile)
{
    const std::string file = forwardSlashes(absolutePath(projectFile));
    const XmlElementPtr root = parseXmlFile(file);
    if (!root || root->name() != "document") return false;
    const std::string version = root->attribute("version", std::string());
    std::string path = root->attribute("path", std::string());
    if (version.empty() || path.empty()) return false;
    checkProjectVersion(version);
    const size_t at = path.find("{projectname}");
    if (at != std::string::npos) path.replace(at, 13, fileStem(file));
    const std::string documentArchive = makeAbsoluteLocation(path, file, false);
    clear();
    setPath(file);
    setDocumentPath(documentArchive);
    setLoaded(false);
    setModified(false, false);
    load(ProgressCallback());
    return true;
}

void Workspace::save(const ProgressCallback& progress)
{
    const std::string archive = documentPath();
    if (archive.empty()) throw std::runtime_error("Empty files path");
    {
        std::lock_guard lock(mutex());
        createdFiles_.clear();
        createdFolders_.clear();
    }
    DocumentWriteContext context;
    writeDocumentArchive(context, selfAs<Workspace>(), archive, progress);
    const std::string project = path();
    if (!project.empty()) touchFile(project);
    commitRemovedFiles();
}

std::shared_ptr<Workspace> Workspace::saveAs(const std::string& projectFile, const std::set<int>& keys,
                                             const ProgressCallback& progress)
{
    const std::string folder = parentDirectory(projectFile) + "/" + fileStem(projectFile) + ".files";
    createDirectory(folder);
    try {
        const std::string archive = folder + "/project.zip";
        auto result = create();
        result->copyMetaFrom(*this);
        result->setNextKey(nextChunkKey());
        result->setDocumentPath(archive);
        result->setMeta("Project/AbsolutePaths", processingSettings().projectAbsolutePaths ? "true" : "false");

        copyChunks(loadedChunks(keys), result, true, progress);
        result->setActiveKey(activeChunkKey());
        result->clearCloudLinks();

        if (const auto grids = geoids()) {
            const std::string gridFolder = folder + "/geoids";
            if (!grids->grids().empty()) createDirectory(gridFolder);
            auto context = std::make_shared<CoordinateOperationContext>();
            for (const std::string& p : grids->gridPaths()) {
                const std::string target = gridFolder + "/" + fileName(p);
                copyFile(p, target, ProgressCallback());
                context->addGrid(target);
            }
            result->setGeoids(context);
        }

        DocumentWriteContext context;
        writeDocumentArchive(context, result, archive, progress);
        result->commitRemovedFiles();

        const XmlElementPtr root = XmlElement::create("document");
        root->setAttribute("version", std::string("1.2.0"));
        root->setAttribute("path", std::string("{projectname}.files/project.zip"));
        // The project file replaces an earlier one only once it is complete.
        const std::string temporary = projectFile + ".tmp";
        removeFile(temporary); // a stale file or link, never followed
        writeXmlFile(*root, temporary);
        replaceFile(projectFile, temporary);
        result->setPath(projectFile);
        return result;
    } catch (...) {
        removeEmptyDirectory(folder);
        throw;
    }
}

std::shared_ptr<Workspace> Workspace::saveAs(const std::string& projectFile, const ProgressCallback& progress)
{
    return saveAs(projectFile, chunkKeys(), progress);
}

void Workspace::removePending(const std::vector<std::string>& files, const std::vector<std::string>& folders)
{
    // The lists hold paths that documents may have named: only what lies
    // inside this project's data folder is ever deleted.
    const std::string root = dataFolder();
    for (const std::string& f : files) {
        if (!isPathInside(f, root)) {
            std::cerr << "Warning: not removing " << f << ": outside the project folder" << std::endl;
            continue;
        }
        try {
            removeFile(f);
        } catch (const std::exception& e) {
            std::cerr << "Error: " << e.what() << std::endl;
        }
    }
    for (const std::string& f : folders) {
        if (!isPathInside(f, root)) {
            std::cerr << "Warning: not removing " << f << ": outside the project folder" << std::endl;
            continue;
        }
        try {
            removeDirectory(f);
        } catch (const std::exception& e) {
            std::cerr << "Error: " << e.what() << std::endl;
        }
    }
}

void Workspace::commitRemovedFiles()
{
    std::vector<std::string> files, folders;
    {
        std::lock_guard lock(mutex());
        files = removedFiles_;
        folders = removedFolders_;
    }
    removePending(files, folders);
    dropPendingFiles(true, true);
}

void Workspace::discardCreatedFiles()
{
    std::vector<std::string> files, folders;
    {
        std::lock_guard lock(mutex());
        files = createdFiles_;
        folders = createdFolders_;
    }
    removePending(files, folders);
    dropPendingFiles(true, true);
}

void Workspace::dropPendingFiles(bool removed, bool created)
{
    std::lock_guard lock(mutex());
    if (removed) {
        removedFiles_.clear();
        removedFolders_.clear();
    }
    if (created) {
        createdFiles_.clear();
        createdFolders_.clear();
    }
}

void Workspace::clearCloudLinks()
{
    MetaData m = meta();
    if (!m.contains("Project/CloudId")) return;
    m.remove("Project/CloudId");
    m.remove("Project/CloudSyncPending");
    assignMeta(m);
    // Camera filter 64: the regular cameras.
    for (const auto& chunk : loadedChunks())
        for (const auto& frame : chunk->loadedFrames())
            for (const auto& camera : frame->cameras(64)) {
                const auto photo = camera->photo();
                if (!photo) continue;
                MetaData photoMeta = photo->meta();
                if (!photoMeta.contains("File/CloudPath")) continue;
                photoMeta.remove("File/CloudPath");
                photo->setMeta(photoMeta);
            }
}

std::vector<std::string> Workspace::createdFolders() const
{
    std::lock_guard lock(mutex());
    return createdFolders_;
}

std::vector<std::string> Workspace::removedFolders() const
{
    std::lock_guard lock(mutex());
    return removedFolders_;
}

std::vector<std::string> Workspace::createdFiles() const
{
    std::lock_guard lock(mutex());
    return createdFiles_;
}

std::vector<std::string> Workspace::removedFiles() const
{
    std::lock_guard lock(mutex());
    return removedFiles_;
}

} // namespace omb
