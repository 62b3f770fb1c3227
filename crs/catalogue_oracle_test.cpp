// The catalogue and the WKT1 reader checked against PROJ: its EPSG database
// (read by a helper script) and the WKT1 that its projinfo tool writes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/io/io_test_support.h"
#include "crs/catalogue.h"
#include "crs/coordinate_system.h"
#include "crs/projection_methods.h"
#include "crs/wkt_node.h"

using namespace omb;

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

WktNode withoutAuthorities(const WktNode& n)
{
    if (n.kind() != WktNode::Text) return n;
    WktNode r(n.text(), n.quoted());
    for (const WktNode& c : n.children())
        if (c.text() != "AUTHORITY") r.addChild(withoutAuthorities(c));
    return r;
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

TEST(CatalogueOracle, ProjinfoWkt1IsRecognised)
{
    OMB_REQUIRE_TOOL("projinfo");
    const auto rows = runHelper("wkt1 40");
    ASSERT_GT(rows.size(), 100u) << "projinfo gave no WKT1";
    int recognised = 0, recognisedWithout = 0, inCatalogue = 0;
    std::vector<std::string> failures;
    for (const auto& f : rows) {
        ASSERT_EQ(f.size(), 2u);
        const int32_t code = std::stoi(f[0]);
        const bool known = systemRowOfCode(code) >= 0;
        inCatalogue += known;
        CoordinateSystem s;
        testing::internal::CaptureStderr();
        const bool ok = s.init(f[1]) && s.definition.code == code;
        CoordinateSystem stripped;
        const bool okWithout =
            stripped.init(withoutAuthorities(WktNode::parse(f[1])).toString()) && stripped.definition.code == code;
        testing::internal::GetCapturedStderr();
        recognised += ok;
        recognisedWithout += okWithout;
        if (known && !ok) failures.push_back(f[0]);
    }
    const double n = double(rows.size());
    std::printf("WKT1 of projinfo recognised: %d of %zu (%.1f%%); %d of them in the catalogue; "
                "without AUTHORITY nodes: %d (%.1f%%)\n",
                recognised, rows.size(), 100.0 * recognised / n, inCatalogue, recognisedWithout,
                100.0 * recognisedWithout / n);
    RecordProperty("recognised", recognised);
    RecordProperty("sample", int(rows.size()));
    RecordProperty("recognisedWithoutAuthority", recognisedWithout);
    EXPECT_TRUE(failures.empty()) << failures.size() << " catalogue systems not recognised, first EPSG:" << failures.front();
    EXPECT_EQ(recognised, inCatalogue);
}
