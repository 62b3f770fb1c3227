#include "base/io/zip_reader.h"

#include "base/errors.h"
#include "base/io/zip_test_support.h"
#include "base/io/zip_writer.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace omb;
using namespace omb::test;

namespace {

// Files for Info-ZIP: names as zip stores them, and their bytes.
const std::vector<std::pair<std::string, std::string>>& toolFiles()
{
    static const std::vector<std::pair<std::string, std::string>> files = {
        {"empty.txt", ""},
        {"readme.txt", "Ombrasque test archive\n"},
        {"data/mixed.bin", mixedBytes(300000, 21)},
        {"data/deeper/zeros.bin", std::string(100000, '\0')},
    };
    return files;
}


// An archive of one entry "e" as ZipWriter writes it into memory.
std::string oneEntryArchive(const std::string& data, int method)
{
    std::ostringstream out;
    ZipWriter writer;
    writer.setCompressionMethod(method);
    writer.create(out);
    writer.writeFile("e", data, true);
    writer.close();
    return out.str();
}

// Offsets of the 32-bit fields that one-entry archives keep twice.
struct Fields {
    size_t local;
    size_t directory;
};
constexpr Fields crcField{14, 16};
constexpr Fields compressedSizeField{18, 20};

void patchBoth(std::string& archive, Fields field, uint32_t value)
{
    const size_t directory = archive.rfind("PK\x01\x02");
    put32(archive, field.local, value);
    put32(archive, directory + field.directory, value);
}

// Reads entry "e" of an archive in memory; the message of the failure, or "".
std::string readFailure(const std::string& archive)
{
    std::istringstream in(archive);
    ZipReader reader;
    reader.open(in, true);
    return messageOf([&] {
        std::string read;
        reader.readFile("e", read);
        reader.closeFile();
        if (reader.fail()) throw std::runtime_error("failbit");
    });
}

} // namespace

TEST(ZipReader, ReadsArchivesOfInfoZip)
{
    OMB_REQUIRE_TOOL("zip");
    ScratchDir dir;
    const std::string src = dir.file("src");
    for (const auto& [name, data] : toolFiles()) {
        std::filesystem::create_directories(std::filesystem::path(src + "/" + name).parent_path());
        writeBytes(src + "/" + name, data);
    }
    const std::string files = "empty.txt readme.txt data";
    writeBytes(dir.file("prefix"), "#!/bin/sh\necho a self-extracting stub\nexit 0\n");
    struct Case {
        const char* name;
        std::string command; // makes out.zip in the source folder
    };
    const std::vector<Case> cases = {
        {"stored", "zip -q -r -0 out.zip " + files},
        {"deflate", "zip -q -r -9 out.zip " + files},
        {"bzip2", "zip -q -r -Z bzip2 out.zip " + files},
        {"zip64", "zip -q -r -fz out.zip " + files},
        {"prefix", "zip -q -r tmp.zip " + files + " && cat ../prefix tmp.zip > out.zip"},
        {"zip64 after a prefix", "zip -q -r -fz tmp.zip " + files + " && cat ../prefix tmp.zip > out.zip"},
        {"comment", "zip -q -r out.zip " + files + " && echo 'an archive comment' | zip -q -z out.zip"},
        {"to a pipe", "zip -q -r - " + files + " | cat > out.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output;
        ASSERT_EQ(run("cd " + shellQuote(src) + " && rm -f out.zip tmp.zip && " + c.command, &output), 0) << output;
        ZipReader reader;
        reader.open(src + "/out.zip", true);
        EXPECT_EQ(reader.fileNames(), (std::vector<std::string>{"data/deeper/zeros.bin", "data/mixed.bin",
                                                                "empty.txt", "readme.txt"}));
        EXPECT_EQ(reader.totalSize(), 400023u);
        expectEntries(reader, toolFiles());
        if (std::string(c.name) == "to a pipe") {
            // Sizes and CRC-32 follow the data there: such entries open only through the directory.
            const uint64_t position = reader.filePosition("readme.txt");
            EXPECT_EQ(messageOf([&] { reader.openAt(position); }),
                      "Can't open file: @" + std::to_string(position) + " in " + src + "/out.zip");
        }
    }
}

TEST(ZipReader, ReadsDataThatInfoZipTookFromAPipe)
{
    OMB_REQUIRE_TOOL("zip");
    ScratchDir dir;
    const std::string data = mixedBytes(150000, 4);
    writeBytes(dir.file("data"), data);
    std::string output;
    ASSERT_EQ(run("cat " + shellQuote(dir.file("data")) + " | zip -q " + shellQuote(dir.file("a.zip")) + " -",
                  &output),
              0)
        << output;
    ZipReader reader;
    reader.open(dir.file("a.zip"), true);
    std::string read;
    reader.readFile("-", read);
    EXPECT_EQ(read, data);
}

TEST(ZipReader, NameIndex)
{
    ScratchDir dir;
    const std::string path = dir.file("a.zip");
    {
        ZipWriter writer;
        writer.create(path);
        writer.writeFile("Dir/A.txt", "first", true);
        writer.writeFile("dir\\a.TXT", "second", true);
        writer.writeFile("folder/", "", false);
        writer.writeFile("Other.bin", "other", false);
        writer.close();
    }
    ZipReader reader;
    reader.open(path, true);
    EXPECT_EQ(reader.fileNames(), (std::vector<std::string>{"dir/a.txt", "other.bin"}));
    std::string read;
    reader.readFile("DIR/A.TXT", read);
    EXPECT_EQ(read, "second");
    EXPECT_EQ(reader.currentFileName(), "DIR/A.TXT");
    EXPECT_TRUE(reader.hasFile("OTHER.bin"));
    EXPECT_FALSE(reader.hasFile("folder/"));
    EXPECT_FALSE(reader.hasFile("folder"));
    EXPECT_EQ(messageOf([&] { reader.openFile("dir\\a.txt"); }), "Can't find file: dir\\a.txt in " + path);
    EXPECT_TRUE(reader.fail());
    uint64_t size, position;
    EXPECT_EQ(messageOf([&] { reader.findFile("none", size, position); }), "Can't find file: none in " + path);
    EXPECT_EQ(reader.fileSize("other.bin"), 5u);

    // Reading more than the entry holds.
    reader.openFile("other.bin");
    EXPECT_EQ(messageOf([&] { reader.readBytes(read, 6); }), "Can't unpack file: other.bin in " + path);

    // A second archive replaces every name of the first.
    const std::string second = dir.file("b.zip");
    {
        ZipWriter writer;
        writer.create(second);
        writer.writeFile("b.txt", "b", true);
        writer.close();
    }
    reader.open(second, true);
    EXPECT_EQ(reader.fileNames(), std::vector<std::string>{"b.txt"});
}

TEST(ZipReader, PositionsWithoutTheDirectory)
{
    ScratchDir dir;
    const std::string path = dir.file("a.zip");
    uint64_t size, position;
    {
        ZipWriter writer;
        writer.create(path);
        writer.writeFile("first", "1", true);
        writer.writeFile("Second.Txt", "second entry", true);
        writer.close();
        writer.findFile("second.txt", size, position);
    }
    ZipReader reader;
    reader.open(path, false);
    EXPECT_FALSE(reader.hasFile("second.txt"));
    // Reopening the same path does not read the directory now.
    reader.open(path, true);
    EXPECT_FALSE(reader.hasFile("second.txt"));
    std::string read;
    reader.openAt(position).readBytes(read, size);
    EXPECT_EQ(read, "second entry");
    EXPECT_EQ(reader.currentFileName(), "Second.Txt");
    EXPECT_EQ(messageOf([&] { reader.openAt(position + 1); }),
              "Can't open file: @" + std::to_string(position + 1) + " in " + path);

    reader.closeFile();
    EXPECT_TRUE(reader.fail());
    reader.clear();
    EXPECT_NO_THROW(reader.closeFile());
    EXPECT_TRUE(reader.fail());
}

TEST(ZipReader, OpenAndCloseErrors)
{
    ScratchDir dir;
    ZipReader reader;
    EXPECT_EQ(messageOf([&] { reader.open(dir.file("none.zip"), true); }),
              "Can't open file: No such file or directory (2): " + dir.file("none.zip"));
    writeBytes(dir.file("text.zip"), "not an archive at all");
    EXPECT_EQ(messageOf([&] { reader.open(dir.file("text.zip"), true); }),
              "Can't open archive: " + dir.file("text.zip"));
    std::istringstream in("nothing");
    EXPECT_EQ(messageOf([&] { reader.open(in, true); }), "Can't open archive");
    try {
        reader.open(dir.file("text.zip"), true);
    } catch (const file_io_error& e) {
        EXPECT_EQ(e.code().value(), 0);
    }
}

TEST(ZipReader, DamagedEntriesFailInsteadOfReadingShort)
{
    const std::string data = mixedBytes(200000, 31);
    for (int method : {0, 8, 12, 93}) {
        SCOPED_TRACE(method);
        const std::string archive = oneEntryArchive(data, method);
        EXPECT_EQ(readFailure(archive), "<no exception>");

        std::string wrongCrc = archive;
        patchBoth(wrongCrc, crcField, get32(archive, crcField.local) ^ 1);
        EXPECT_EQ(readFailure(wrongCrc), "Can't unpack file: e");

        // Compressed data that end before the entry does: an error, never a
        // short entry or a read that waits forever.
        std::string truncated = archive;
        patchBoth(truncated, compressedSizeField, get32(archive, compressedSizeField.local) / 2);
        EXPECT_EQ(readFailure(truncated), "Can't unpack file: e");
    }
    // Corrupt deflate data.
    std::string corrupt = oneEntryArchive(data, 8);
    for (size_t i = 1000; i < 1100; ++i) corrupt[i] = static_cast<char>(~corrupt[i]);
    EXPECT_EQ(readFailure(corrupt), "Can't unpack file: e");
}

TEST(ZipReader, DamagedEntryFailsTheStream)
{
    std::string archive = oneEntryArchive(mixedBytes(300000, 2), 12);
    patchBoth(archive, crcField, 12345);
    std::istringstream in(archive);
    ZipReader reader;
    reader.open(in, true);
    reader.openFile("e");
    std::string line;
    while (std::getline(reader, line)) {
    }
    EXPECT_TRUE(reader.bad());

    reader.openFile("e");
    reader.exceptions(std::ios::badbit);
    std::vector<char> buffer(400000);
    EXPECT_EQ(messageOf([&] { reader.read(buffer.data(), static_cast<std::streamsize>(buffer.size())); }),
              "Can't unpack file: e");
    reader.exceptions(std::ios::goodbit);
    reader.closeFile();
    EXPECT_TRUE(reader.fail());
}

TEST(ZipReader, Zip64ArchiveAtAnOffsetInAStream)
{
    // 65,535 entries need the zip64 end records; the archive starts after other data.
    const std::string prefix = "some other data before the archive";
    std::ostringstream out;
    out << prefix;
    {
        ZipWriter writer;
        writer.create(out);
        for (int i = 0; i < 65535; ++i) writer.writeFile(std::to_string(i), i % 1000 == 0 ? "x" : "", false);
        writer.writeFile("last", "the end", true);
        writer.close();
    }
    const std::string bytes = out.str();
    ASSERT_NE(bytes.find("PK\x06\x06"), std::string::npos);
    std::istringstream in(bytes);
    in.seekg(static_cast<std::streamoff>(prefix.size()));
    ZipReader reader;
    reader.open(in, true);
    EXPECT_EQ(reader.fileNames().size(), 65536u);
    std::string read;
    reader.readFile("last", read);
    EXPECT_EQ(read, "the end");
    reader.readFile("64000", read);
    EXPECT_EQ(read, "x");
}

TEST(ZipReader, ExactNameWinsOverOneThatDiffersByCase)
{
    std::ostringstream out;
    {
        ZipWriter writer;
        writer.create(out);
        writer.writeFile("Texture.PNG", "upper", true);
        writer.writeFile("texture.png", "lower", true);
        writer.writeFile("Model.obj", "model", true);
        writer.close();
    }
    std::istringstream in(out.str());
    ZipReader reader;
    reader.open(in, true);
    const struct {
        const char* name;
        const char* data;
    } cases[] = {
        {"Texture.PNG", "upper"}, {"texture.png", "lower"}, {"TEXTURE.png", "lower"}, {"model.OBJ", "model"}};
    for (const auto& c : cases) {
        std::string read;
        reader.readFile(c.name, read);
        EXPECT_EQ(read, c.data) << c.name;
        uint64_t size = 0, position = 0;
        reader.findFile(c.name, size, position);
        EXPECT_EQ(size, std::string(c.data).size()) << c.name;
        reader.openAt(position);
        reader.readBytes(read, size);
        EXPECT_EQ(read, c.data) << c.name;
    }
}

// Names with general-purpose bit 11 are UTF-8; others are code page 437,
// unless they are valid UTF-8 already (as older writers stored them).
TEST(ZipReader, NamesByTheirUtf8Flag)
{
    OMB_REQUIRE_TOOL("python3");
    ScratchDir dir;
    const std::string script = R"(
import sys, zipfile
class Cp437(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        return self.filename.encode('cp437'), self.flag_bits
class Raw(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        return self.filename.encode('utf-8'), self.flag_bits
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr(Cp437('Fa\u00e7ade \u2591.txt'), b'cp437')
    z.writestr(zipfile.ZipInfo('\u00e9t\u00e9/\u65e5\u672c.obj'), b'flagged')
    z.writestr(Raw('na\u00efve.mtl'), b'unflagged utf-8')
)";
    writeBytes(dir.file("make.py"), script);
    const std::string path = dir.file("names.zip");
    std::string output;
    ASSERT_EQ(run("python3 " + shellQuote(dir.file("make.py")) + " " + shellQuote(path), &output), 0) << output;
    ZipReader reader;
    reader.open(path, true);
    EXPECT_EQ(reader.fileNames(),
              (std::vector<std::string>{"fa\xC3\xA7" "ade \xE2\x96\x91.txt", "na\xC3\xAFve.mtl",
                                        "\xC3\xA9t\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC.obj"}));
    std::string read;
    reader.readFile("Fa\xC3\xA7" "ade \xE2\x96\x91.txt", read);
    EXPECT_EQ(read, "cp437");
    reader.readFile("\xC3\xA9t\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC.obj", read);
    EXPECT_EQ(read, "flagged");
    const uint64_t position = reader.filePosition("Fa\xC3\xA7" "ade \xE2\x96\x91.txt");
    reader.openAt(position);
    EXPECT_EQ(reader.currentFileName(), "Fa\xC3\xA7" "ade \xE2\x96\x91.txt");
}
