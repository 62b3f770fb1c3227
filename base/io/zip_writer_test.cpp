#include "base/io/zip_writer.h"

#include "base/errors.h"
#include "base/io/zip_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace omb;
using namespace omb::test;

namespace {

struct Method {
    int code;
    const char* name;
};
const Method methods[] = {{0, "stored"}, {8, "deflate"}, {12, "bzip2"}, {93, "zstd"}};

// Entries of every kind of size: empty, small, one 64 KiB put area, several
// (and a deflate entry that spreads over threads).
std::vector<std::pair<std::string, std::string>> sampleEntries()
{
    return {{"empty.txt", ""},
            {"doc.xml", "<document version=\"1.0\"/>\n"},
            {"sub/exact.bin", mixedBytes(65536, 2)},
            {"sub/large.bin", mixedBytes(3 * 1024 * 1024 + 17, 3)}};
}

std::string writeArchive(const std::string& path, int method)
{
    ZipWriter writer;
    writer.setCompressionMethod(method);
    writer.create(path);
    for (const auto& [name, data] : sampleEntries()) writer.writeFile(name, data, true);
    writer.close();
    return path;
}

} // namespace

TEST(ZipWriter, EveryMethodReadsBack)
{
    ScratchDir dir;
    for (const Method& m : methods) {
        SCOPED_TRACE(m.name);
        const std::string path = writeArchive(dir.file(std::string(m.name) + ".zip"), m.code);
        ZipReader reader;
        reader.open(path, true);
        expectEntries(reader, sampleEntries());
    }
}

TEST(ZipWriter, UnzipTestsEveryMethodButZstd)
{
    OMB_REQUIRE_TOOL("unzip");
    ScratchDir dir;
    for (const Method& m : methods) {
        if (m.code == 93) continue;
        SCOPED_TRACE(m.name);
        const std::string path = writeArchive(dir.file(std::string(m.name) + ".zip"), m.code);
        std::string output;
        EXPECT_EQ(run("unzip -t " + shellQuote(path), &output), 0) << output;
        const std::string out = dir.file(std::string(m.name) + "-out");
        ASSERT_EQ(run("unzip -q -d " + shellQuote(out) + " " + shellQuote(path), &output), 0) << output;
        for (const auto& [name, data] : sampleEntries()) EXPECT_EQ(readBytes(out + "/" + name), data) << name;
    }
}

TEST(ZipWriter, ZstdEntriesPassTheZstdTool)
{
    OMB_REQUIRE_TOOL("zstd");
    OMB_REQUIRE_TOOL("python3");
    ScratchDir dir;
    const std::string path = writeArchive(dir.file("zstd.zip"), 93);
    // Python's zipfile finds each entry; its compressed bytes are cut out for zstd -t.
    const std::string script = R"(
import sys, zipfile, struct
path, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(path) as z, open(path, 'rb') as f:
    for i, info in enumerate(z.infolist()):
        assert info.compress_type == 93, info.compress_type
        f.seek(info.header_offset)
        h = f.read(30)
        n, m = struct.unpack('<HH', h[26:30])
        f.seek(info.header_offset + 30 + n + m)
        open('%s/%d.zst' % (out, i), 'wb').write(f.read(info.compress_size))
        print(info.filename, info.file_size)
)";
    writeBytes(dir.file("cut.py"), script);
    std::string output;
    ASSERT_EQ(run("python3 " + shellQuote(dir.file("cut.py")) + " " + shellQuote(path) + " " +
                      shellQuote(dir.path().string()),
                  &output),
              0)
        << output;
    const auto entries = sampleEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string frame = dir.file(std::to_string(i) + ".zst");
        EXPECT_EQ(run("zstd -q -t " + shellQuote(frame), &output), 0) << entries[i].first << output;
        ASSERT_EQ(run("zstd -q -d -f " + shellQuote(frame) + " -o " + shellQuote(frame + ".out"), &output), 0)
            << output;
        EXPECT_EQ(readBytes(frame + ".out"), entries[i].second) << entries[i].first;
    }
}

TEST(ZipWriter, StoredWhenNotCompressedOrLevelZero)
{
    std::ostringstream out;
    ZipWriter writer;
    writer.setCompressionMethod(12);
    writer.create(out);
    writer.writeFile("a", "aaaaaaaaaaaaaaaa", false);
    writer.setCompressionLevel(0);
    writer.writeFile("b", "bbbbbbbbbbbbbbbb", true);
    writer.close();
    const std::string bytes = out.str();
    // The method field of both local headers: 0.
    EXPECT_EQ(bytes[8], 0);
    EXPECT_EQ(bytes[8 + 51 + 16], 0);
    EXPECT_EQ(bytes.substr(51, 16), "aaaaaaaaaaaaaaaa");
}

TEST(ZipWriter, Errors)
{
    ScratchDir dir;
    const std::string path = dir.file("a.zip");
    {
        ZipWriter writer;
        writer.create(path);
        writer.setCompressionMethod(7);
        EXPECT_EQ(messageOf([&] { writer.openFile("x.bin", true); }), "Can't create file: x.bin in " + path);
        EXPECT_TRUE(writer.fail());
        EXPECT_EQ(messageOf([&] { writer.writeData("abc"); }), "Can't pack file: x.bin in " + path);
        EXPECT_EQ(messageOf([&] { writer.close(); }), "Can't close archive: " + path);
    }
    ZipWriter writer;
    EXPECT_EQ(messageOf([&] { writer.create(dir.file("missing/a.zip")); }),
              "Can't create file: No such file or directory (2): " + dir.file("missing/a.zip"));
    uint64_t size, position;
    EXPECT_EQ(messageOf([&] { writer.findFile("a", size, position); }), "Can't find file: a");
    try {
        writer.create(dir.file("missing/b.zip"));
    } catch (const file_io_error& e) {
        EXPECT_EQ(e.code(), std::error_code(2, std::generic_category()));
    }
}

TEST(ZipWriter, IndexAfterClose)
{
    ScratchDir dir;
    const std::string path = dir.file("a.zip");
    ZipWriter writer;
    writer.create(path);
    writer.openFile("Dir/Model.OBJ", true);
    uint64_t size, position;
    EXPECT_EQ(messageOf([&] { writer.findFile("dir/model.obj", size, position); }),
              "Can't find file: dir/model.obj in " + path);
    const std::string data = mixedBytes(100000, 5);
    writer << data;
    EXPECT_EQ(writer.tellp(), 100000);
    writer.closeFile();
    writer.writeFile("folder/", "", false);
    writer.writeFile("Back\\Slash", "xyz", true);
    writer.close();
    writer.close(); // a second close does nothing

    writer.findFile("DIR/model.obj", size, position);
    EXPECT_EQ(size, 100000u);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(writer.buildIndex(false).count("Dir/Model.OBJ"), 1u);
    EXPECT_EQ(writer.buildIndex(true).count("back\\slash"), 1u);
    EXPECT_EQ(writer.buildIndex(true).count("folder/"), 0u);

    // The recorded position opens the entry without the directory.
    ZipReader reader;
    reader.open(path, false);
    EXPECT_FALSE(reader.hasFile("dir/model.obj"));
    std::string read;
    reader.openAt(position).readBytes(read, size);
    EXPECT_EQ(read, data);
    EXPECT_EQ(reader.currentFileName(), "Dir/Model.OBJ");
}

TEST(ZipWriter, EmptyArchiveIsOnlyAnEndRecord)
{
    std::ostringstream out;
    {
        ZipWriter writer;
        writer.create(out);
        writer.close();
    }
    const std::string bytes = out.str();
    ASSERT_EQ(bytes.size(), 22u);
    EXPECT_EQ(bytes.substr(0, 4), "PK\x05\x06");
    EXPECT_EQ(bytes.substr(4), std::string(18, '\0'));
}

TEST(ZipWriter, HeldEntriesGoOutWithFinalHeaders)
{
    // Counts the moves of the output position (tellp is not one).
    class SeekCounter : public std::stringbuf {
    public:
        int seeks = 0;

    protected:
        pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
        {
            if (dir != std::ios_base::cur || off != 0) ++seeks;
            return std::stringbuf::seekoff(off, dir, which);
        }
        pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
        {
            ++seeks;
            return std::stringbuf::seekpos(pos, which);
        }
    };
    // Output of 12 MiB outgrows the 10 MiB buffer: without holding, the
    // header is rewritten in place afterwards; held, it goes out once.
    const std::string data = mixedBytes(12 * 1024 * 1024, 8);
    SeekCounter held, streamed;
    for (SeekCounter* buffer : {&held, &streamed}) {
        std::ostream out(buffer);
        ZipWriter writer;
        writer.setHoldEntriesInMemory(buffer == &held);
        writer.setCompressionLevel(0);
        writer.create(out);
        writer.writeFile("small", "abc", true);
        writer.writeFile("big", data, true);
        writer.close();
    }
    EXPECT_EQ(held.seeks, 0);
    EXPECT_EQ(streamed.seeks, 2);
    EXPECT_EQ(held.str(), streamed.str());
    std::istringstream in(held.str());
    ZipReader reader;
    reader.open(in, true);
    std::string read;
    reader.readFile("big", read);
    EXPECT_EQ(read, data);
}

// A name that is not plain ASCII carries general-purpose bit 11 (UTF-8) in both
// headers, and Info-ZIP's Unicode path record, so that Python and Info-ZIP's
// unzip give back the same name.
TEST(ZipWriter, NonAsciiNamesCarryTheUtf8Flag)
{
    OMB_REQUIRE_TOOL("python3");
    OMB_REQUIRE_TOOL("unzip");
    ScratchDir dir;
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"plain.txt", "ascii"},
        {"fa\xC3\xA7" "ade/\xC3\xA9t\xC3\xA9.png", "latin"},
        {"\xE6\x97\xA5\xE6\x9C\xAC.obj", "cjk"}};
    const std::string path = dir.file("names.zip");
    {
        ZipWriter writer;
        writer.create(path);
        for (const auto& [name, data] : entries) writer.writeFile(name, data, true);
        writer.close();
    }
    const std::string bytes = readBytes(path);
    size_t local = 0;
    for (const auto& [name, data] : entries) {
        const uint16_t expected = name == "plain.txt" ? 0 : 0x0800;
        local = bytes.find("PK\x03\x04", local);
        ASSERT_NE(local, std::string::npos);
        EXPECT_EQ(get16(bytes, local + 6) & 0x0800, expected) << name;
        ++local;
    }
    const std::string script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        sys.stdout.buffer.write(('%d %s\n' % (i.flag_bits & 0x800, i.filename)).encode('utf-8'))
    assert z.testzip() is None
)";
    writeBytes(dir.file("list.py"), script);
    std::string output;
    ASSERT_EQ(run("python3 " + shellQuote(dir.file("list.py")) + " " + shellQuote(path), &output), 0) << output;
    EXPECT_EQ(output, "0 plain.txt\n2048 fa\xC3\xA7" "ade/\xC3\xA9t\xC3\xA9.png\n2048 \xE6\x97\xA5\xE6\x9C\xAC.obj\n");
    const std::string out = dir.file("out");
    ASSERT_EQ(run("LC_ALL=C.UTF-8 unzip -q -d " + shellQuote(out) + " " + shellQuote(path), &output), 0) << output;
    for (const auto& [name, data] : entries) EXPECT_EQ(readBytes(out + "/" + name), data) << name;
}
