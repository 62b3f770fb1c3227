#pragma once
// A stand-in for the document XML code: it records the calls, writes small
// placeholder archives and can be told to fail, so that loading and saving
// of chunks and frames can be tested on their own.

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>

#include "base/errors.h"
#include "base/fs/file_ops.h"
#include "base/fs/path.h"
#include "document/asset.h"
#include "document/chunk.h"
#include "document/document_io.h"
#include "document/frame.h"

namespace omb::testing {

class FakeDocumentIO : public DocumentIO {
public:
    void readChunk(DocumentWriteContext&, const std::shared_ptr<Chunk>& chunk, const std::string& path,
                   const ProgressCallback&) override
    {
        ++chunkReads;
        if (failRead) throw file_io_error("Can't open archive: " + path);
        if (onReadChunk) onReadChunk(*chunk);
        chunk->setLoaded(true);
        chunk->setModifiedFlag(false, false);
    }

    void writeChunk(DocumentWriteContext&, const std::shared_ptr<Chunk>& chunk, const std::string& path,
                    const ProgressCallback& progress) override
    {
        if (failWrite) throw file_io_error("Can't create archive: " + path);
        ++chunkWrites;
        const std::string folder = parentDirectory(path);
        createDirectories(folder);
        for (const auto& f : chunk->frames())
            if (f->isLoaded()) f->save(folder + "/" + std::to_string(f->key()) + "/frame.zip", progress);
        std::ofstream(path) << "chunk";
        chunk->setPath(path);
        chunk->setModifiedFlag(false, false);
    }

    void readFrame(DocumentWriteContext&, const std::shared_ptr<Chunk>&, const std::shared_ptr<Frame>& frame,
                   const std::string&) override
    {
        ++frameReads;
        frame->setLoaded(true);
        frame->markDataModified(false);
    }

    void writeFrame(DocumentWriteContext&, const std::shared_ptr<Chunk>&, const std::shared_ptr<Frame>& frame,
                    const std::string& path, const ProgressCallback&) override
    {
        if (!frame->isLoaded()) return;
        ++frameWrites;
        createDirectories(parentDirectory(path));
        frame->setPath(path);
        for (const auto& a : frame->allAssets()) a->save();
        if (frame->isModified()) {
            std::ofstream(path) << "frame";
            frame->markDataModified(false);
        }
    }

    std::atomic<int> chunkReads{0}, chunkWrites{0}, frameReads{0}, frameWrites{0};
    bool failRead = false;
    bool failWrite = false;
    std::function<void(Chunk&)> onReadChunk;
};

// Installs a FakeDocumentIO for the lifetime of the guard.
class InstalledDocumentIO {
public:
    InstalledDocumentIO() : io(std::make_shared<FakeDocumentIO>()) { setDocumentIO(io); }
    ~InstalledDocumentIO() { setDocumentIO(nullptr); }
    std::shared_ptr<FakeDocumentIO> io;
};

// An asset held in memory, optionally "stored" at an archive path.
class TestAsset : public Asset {
public:
    explicit TestAsset(int type, const std::string& storagePath = std::string()) : Asset(type)
    {
        setLoaded(true);
        setStoragePath(storagePath);
    }
    std::set<int> removedKeys;
    void removeKeys(const std::set<int>& keys, const ProgressCallback&) override { removedKeys.insert(keys.begin(), keys.end()); }
};

} // namespace omb::testing
