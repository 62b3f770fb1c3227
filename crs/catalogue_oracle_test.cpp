// The catalogue and the WKT1 reader checked against PROJ: its EPSG database
// (read by a helper script) and the WKT1 that its projinfo tool writes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/io/io_test_support.h"
#include "crs/catalogue.h"
#include "crs/coordinate_system.h"
#include "crs/projection_methods.h"
#include "crs/wkt_node.h"
#include "crs/wkt_test_support.h"

using namespace omb;
using omb::test::withoutAuthorities;

namespace {

const std::string kHelper = std::string(OMB_SOURCE_DIR) + "/crs/tools/proj_oracle.py";

std::vector<std::vector<std::string>> runHelper(const std::string& args)
{
    std::string text;
    if (test::run(std::string(OMB_PYTHON3) + " " + kHelper + " " + args, &text) != 0) return {};
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        rows.push_back(std::move(fields));
    }
    return rows;
}

bool close(double a, double b)
{
    return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)) + 1e-12;
}

} // namespace

TEST(CatalogueOracle, SystemsAgreeWithProjDb)
{
    if (!std::filesystem::exists(OMB_PROJ_DB)) OMB_SKIP_OR_FAIL("PROJ's proj.db is not installed");
    const auto rows = runHelper(std::string("systems ") + OMB_PROJ_DB);
    ASSERT_GT(rows.size(), 5000u) << "the helper gave no data";

    int checked = 0;
    std::vector<std::string> missing;
    for (const auto& f : rows) {
        ASSERT_EQ(f.size(), 17u);
        const int32_t code = std::stoi(f[0]);
        const int kind = std::stoi(f[1]);
        const int32_t row = systemRowOfCode(code);
        if (row < 0) {
            if (f[2] == "1") missing.push_back(f[0] + " " + f[3]);
            continue;
        }
        SCOPED_TRACE(f[0] + " " + f[3]);
        ++checked;
        EXPECT_EQ(catalogue::crsTable[row].kind, kind);
        const CoordinateSystem s(code);
        const CoordinateSystemDefinition& d = s.definition;
        EXPECT_EQ(d.name, f[3]);
        EXPECT_EQ(d.code, code);
        if (kind != catalogue::Compound) {
            EXPECT_TRUE(close(d.unit.factor, std::stod(f[4])));
        }
        if (kind <= catalogue::Geocentric || kind == catalogue::Vertical) {
            EXPECT_EQ(d.datum.code, std::stoi(f[5]));
            EXPECT_EQ(d.datum.name, f[6]);
        }
        if (kind <= catalogue::Geocentric) {
            EXPECT_EQ(d.datum.ellipsoid.code, std::stoi(f[7]));
            EXPECT_TRUE(close(d.datum.ellipsoid.semiMajorAxis, std::stod(f[8])));
            EXPECT_TRUE(close(d.datum.ellipsoid.inverseFlattening, std::stod(f[9])));
            EXPECT_EQ(d.datum.primeMeridian.code, std::stoi(f[10]));
            EXPECT_TRUE(close(d.datum.primeMeridian.longitude, std::stod(f[11])));
        }
        if (kind == catalogue::Projected) {
            EXPECT_EQ(d.base().code, std::stoi(f[12]));
            EXPECT_EQ(epsgMethodCodeOf(d.projection.method), std::stoi(f[13]));
            std::istringstream params(f[14]);
            for (std::string item; std::getline(params, item, ';');) {
                const size_t eq = item.find('=');
                const int p = std::stoi(item.substr(0, eq));
                const double expected = std::stod(item.substr(eq + 1));
                EXPECT_TRUE(close(projectionParameterValue(d.projection, p), expected))
                    << p << ": " << projectionParameterValue(d.projection, p) << " vs " << expected;
            }
        }
        if (kind == catalogue::Compound) {
            EXPECT_EQ(d.horizontalPart().code, std::stoi(f[15]));
            EXPECT_EQ(d.verticalPart().code, std::stoi(f[16]));
        }
    }
    // Every EPSG system of a supported kind and method is in the catalogue.
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first: " << missing.front();
    EXPECT_EQ(checked, catalogue::crsTableSize - 15); // all but the local and planetary rows
}

namespace {

// Where a system read from text differs from the catalogue system of the
// code: empty when it is that system, with the same method and parameters.
std::string differenceFromCatalogue(const CoordinateSystem& read, int32_t code)
{
    if (read.definition.code != code)
        return "recognised as " + std::to_string(read.definition.code) + " \"" + read.definition.name + "\"";
    const CoordinateSystemDefinition& d = read.definition.kind == CoordinateSystemKind::Compound
                                              ? read.definition.horizontalPart()
                                              : read.definition;
    const CoordinateSystem expected(code);
    const CoordinateSystemDefinition& e = expected.definition.kind == CoordinateSystemKind::Compound
                                              ? expected.definition.horizontalPart()
                                              : expected.definition;
    if (d.projection.method != e.projection.method)
        return "method " + std::to_string(d.projection.method) + " instead of " + std::to_string(e.projection.method);
    std::vector<int> params;
    epsgMethodParameters(epsgMethodCodeOf(e.projection.method), params);
    for (int p : params)
        if (!close(projectionParameterValue(d.projection, p), projectionParameterValue(e.projection, p)) &&
            std::fabs(projectionParameterValue(d.projection, p) - projectionParameterValue(e.projection, p)) > 1e-9)
            return "parameter " + std::to_string(p) + " is " + std::to_string(projectionParameterValue(d.projection, p)) +
                   " instead of " + std::to_string(projectionParameterValue(e.projection, p));
    return {};
}

// The projection method's EPSG code of a catalogue system (its horizontal
// part's for a compound one); 0 for systems without a projection.
int32_t methodCodeOf(int32_t code)
{
    const CoordinateSystem s(code);
    const CoordinateSystemDefinition& d =
        s.definition.kind == CoordinateSystemKind::Compound ? s.definition.horizontalPart() : s.definition;
    return epsgMethodCodeOf(d.projection.method);
}

CoordinateSystem readQuietly(const std::string& text, bool* ok)
{
    CoordinateSystem s;
    testing::internal::CaptureStderr();
    *ok = s.init(text);
    testing::internal::GetCapturedStderr();
    return s;
}

// Deprecated systems that projinfo turns into another system: it drops the
// latitude of origin of Mercator (variant A), which only 3752 sets, and writes
// the scale factor of the conversion of 6996 and 6997 in parts per million.
const std::set<int32_t> kProjinfoChanges = {3752, 6996, 6997};

std::string firstOf(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size() && i < 10; ++i) text += lines[i] + "\n";
    return text;
}

struct MethodTally {
    int systems = 0, recognised = 0, recognisedWithout = 0;
};

void printTally(const char* title, const std::map<int32_t, MethodTally>& tally)
{
    std::printf("%s\n  method  systems  recognised  without AUTHORITY\n", title);
    for (const auto& [method, t] : tally)
        std::printf("  %6d  %7d  %10d  %17d\n", method, t.systems, t.recognised, t.recognisedWithout);
}

} // namespace

// The WKT1 that projinfo writes for a sample of PROJ's database meeting every
// method (the whole database for all but the three commonest methods) reads as
// the catalogue system with its method and parameters, with the AUTHORITY
// nodes and without them: without them the reader has to understand every
// name and parameter of the text.
TEST(CatalogueOracle, ProjinfoWkt1IsRecognised)
{
    OMB_REQUIRE_TOOL("projinfo");
    const auto rows = runHelper(std::string("wkt1 10 ") + OMB_PROJ_DB);
    ASSERT_GT(rows.size(), 500u) << "projinfo gave no WKT1";
    std::map<int32_t, MethodTally> tally; // by EPSG method code, 0 for systems without a projection
    std::vector<std::string> failures;
    int inCatalogue = 0;
    for (const auto& f : rows) {
        ASSERT_EQ(f.size(), 2u);
        const int32_t code = std::stoi(f[0]);
        if (systemRowOfCode(code) < 0 || kProjinfoChanges.count(code)) continue;
        ++inCatalogue;
        MethodTally& t = tally[methodCodeOf(code)];
        ++t.systems;
        bool ok = false;
        const CoordinateSystem withAuthorities = readQuietly(f[1], &ok);
        std::string why = ok ? differenceFromCatalogue(withAuthorities, code) : "refused";
        t.recognised += why.empty();
        if (!why.empty()) failures.push_back("EPSG:" + f[0] + " " + why + ": " + f[1]);
        const std::string stripped = withoutAuthorities(WktNode::parse(f[1])).toString();
        const CoordinateSystem without = readQuietly(stripped, &ok);
        why = ok ? differenceFromCatalogue(without, code) : "refused";
        t.recognisedWithout += why.empty();
        if (!why.empty()) failures.push_back("EPSG:" + f[0] + " without AUTHORITY " + why + ": " + stripped);
    }
    printTally("WKT1 of projinfo read back, by EPSG method code:", tally);
    EXPECT_GT(inCatalogue, 500);
    EXPECT_GE(tally.size(), 20u) << "the sample does not meet every method";
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures:\n" << firstOf(failures);
}

// Our WKT1 of catalogue systems, stripped of AUTHORITY nodes, is understood by
// PROJ: it recognises the method (but for the two methods that it has no WKT1
// name for and keeps under the name given) and writes a text that reads back
// as the same system.
TEST(CatalogueOracle, OurWkt1IsUnderstoodByProjinfo)
{
    OMB_REQUIRE_TOOL("projinfo");
    // Every projected system of the rarer methods and a spread of the others.
    std::map<int32_t, int> seen;
    std::ostringstream input;
    int sample = 0;
    for (int32_t row = 0; row < catalogue::crsTableSize; ++row) {
        CoordinateSystem s;
        if (!s.setFromTableRow(row) || !s.isProjected() || s.definition.code == 0 ||
            kProjinfoChanges.count(s.definition.code))
            continue;
        const int32_t method = epsgMethodCodeOf(s.definition.projection.method);
        if (seen[method]++ % 25 != 0 && seen[method] > 40) continue;
        const std::string text = withoutAuthorities(WktNode::parse(s.toWkt())).toString();
        ASSERT_FALSE(text.empty()) << s.definition.code;
        input << s.definition.code << '\t' << text << '\n';
        ++sample;
    }
    test::ScratchDir dir;
    test::writeBytes(dir.file("systems.txt"), input.str());
    const auto rows = runHelper("through-projinfo " + dir.file("systems.txt"));
    ASSERT_EQ(rows.size(), size_t(sample));
    std::map<int32_t, MethodTally> tally;
    std::vector<std::string> failures;
    for (const auto& f : rows) {
        ASSERT_EQ(f.size(), 3u);
        const int32_t code = std::stoi(f[0]);
        const int32_t method = methodCodeOf(code);
        MethodTally& t = tally[method];
        ++t.systems;
        const int32_t seenByProj = std::stoi(f[1]);
        // PROJ keeps these two under GDAL's names without recognising them.
        const bool unknownToProj = method == 9826 || method == 9830;
        // PROJ takes a polar stereographic at the pole as variant B with its
        // standard parallel there, and the equidistant cylindrical projection
        // of a sphere as its spherical form: the same projections.
        const bool sameProjection = (method == 9810 && seenByProj == 9829) || (method == 1028 && seenByProj == 1029);
        if (unknownToProj ? seenByProj != 0 : seenByProj != method && !sameProjection)
            failures.push_back("EPSG:" + f[0] + " PROJ sees method " + f[1]);
        else
            ++t.recognised;
        bool ok = false;
        const CoordinateSystem back = readQuietly(withoutAuthorities(WktNode::parse(f[2])).toString(), &ok);
        const std::string why = ok ? differenceFromCatalogue(back, code) : "refused";
        t.recognisedWithout += why.empty();
        if (!why.empty()) failures.push_back("EPSG:" + f[0] + " back from projinfo " + why + ": " + f[2]);
    }
    printTally("Our WKT1 through projinfo, by EPSG method code:", tally);
    EXPECT_GE(tally.size(), 20u);
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures:\n" << firstOf(failures);
}
