#pragma once
// A test fixture that writes a single-file project archive from a doc.xml
// text (and further entries) and reads it into a new workspace.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "base/io/zip_writer.h"
#include "document/archive/project_archive_reader.h"
#include "document/testing/temp_folder.h"
#include "document/workspace/workspace.h"

namespace omb::testing {

class OlderArchiveTest : public ::testing::Test {
protected:
    std::shared_ptr<Workspace> load(const std::string& doc, const std::map<std::string, std::string>& entries = {})
    {
        const std::string path = folder / "old.obz";
        ZipWriter zip;
        zip.create(path);
        zip.writeFile("doc.xml", doc, true);
        for (const auto& [name, bytes] : entries) zip.writeFile(name, bytes, false);
        zip.close();
        auto workspace = Workspace::create();
        ProjectArchiveReader reader(workspace);
        reader.load(path, ProgressCallback());
        return workspace;
    }
    std::string loadError(const std::string& doc, const std::map<std::string, std::string>& entries = {})
    {
        try {
            load(doc, entries);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    TempFolder folder;
};

} // namespace omb::testing
