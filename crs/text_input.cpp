// The one entry of systems given as text, the setters from catalogue codes
// and rows, and the shared well-known systems.
#include <stdexcept>

#include "base/errors.h"
#include "base/io/utf8_fstream.h"
#include "base/text.h"
#include "crs/catalogue.h"
#include "crs/coordinate_system.h"
#include "crs/wkt1.h"
#include "crs/wkt_node.h"

namespace omb {

using namespace catalogue;

namespace {

const char* const kWkt1Roots[] = {"PROJCS", "GEOGCS", "GEOCCS", "VERT_CS", "LOCAL_CS", "COMPD_CS", "FITTED_CS"};

} // namespace

bool CoordinateSystem::setFromTableRow(int32_t row)
{
    if (row < 0 || row >= crsTableSize) return false;
    CoordinateSystem result;
    result.definition = CoordinateSystemDefinition(row);
    result.definition.identify();
    result.chooseDefaultTransformation();
    *this = std::move(result);
    return true;
}

bool CoordinateSystem::setFromCode(int32_t code)
{
    const int32_t row = systemRowOfCode(code);
    return row >= 0 && setFromTableRow(row);
}

CoordinateSystem CoordinateSystem::fromCode(int32_t code)
{
    CoordinateSystem s;
    s.setFromCode(code);
    return s;
}

bool CoordinateSystemDefinition::setFromCode(int32_t code)
{
    const int32_t row = systemRowOfCode(code);
    if (row < 0) return false;
    *this = CoordinateSystemDefinition(row);
    return true;
}

bool CoordinateSystem::init(const std::string& text)
{
    if (text == "LOCAL") {
        for (int32_t row = 0; row < crsTableSize; ++row)
            if (crsTable[row].kind == CrsKind::Local) return setFromTableRow(row);
        return false;
    }
    if (startsWith(text, "EPSG:") || startsWith(text, "ESRI:")) return initFromAuthorityText(text);
    if (!text.empty() && text[0] == '+') return initFromProj4(text);
    return initFromWkt(text);
}

bool CoordinateSystem::initFromAuthorityText(const std::string& text)
{
    const size_t plus = text.find('+');
    if (plus == std::string::npos) {
        const int32_t code = authorityCodeOfText(text);
        if (code <= 0) return false;
        return setFromCode(code);
    }
    const int32_t h = systemRowOfCode(authorityCodeOfText(text.substr(0, plus)));
    const int32_t v = systemRowOfCode(authorityCodeOfText("EPSG::" + text.substr(plus + 1)));
    if (h < 0 || v < 0) return false;
    if (crsTable[h].kind != CrsKind::Geographic2D && crsTable[h].kind != CrsKind::Projected) return false;
    if (crsTable[v].kind != CrsKind::Vertical) return false;
    CoordinateSystemDefinition horizontal(h), vertical(v);
    // A fresh node, so that no record of the system it replaces stays behind.
    CoordinateSystemDefinition compound;
    compound.kind = CoordinateSystemKind::Compound;
    compound.setHorizontal(horizontal);
    compound.setVertical(vertical);
    compound.name = horizontal.name + " + " + vertical.name;
    definition = std::move(compound);
    chooseDefaultTransformation();
    return true;
}

bool CoordinateSystem::initFromWkt(const std::string& text)
{
    const WktNode root = WktNode::parse(text);
    for (const char* keyword : kWkt1Roots)
        if (root.text() == keyword) return readWkt1(root, *this);
    return readWkt2(root, *this);
}

bool CoordinateSystem::initFromProj4(const std::string& text) { return readProj4(text, *this); }

void CoordinateSystem::loadFromFile(const std::string& path)
{
    std::string text;
    try {
        utf8::ifstream in(path);
        if (!in.good()) throw file_io_error("Can't open file: " + path);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            text += line;
        }
    } catch (const file_io_error&) {
        throw file_io_error("Can't open file: " + path);
    }
    if (!init(text)) throw std::runtime_error("Unsupported coordinate system");
}

// Readers of the text forms that are not part of the program yet: until they
// are, their texts are not recognised.
bool readProj4(const std::string&, CoordinateSystem&) { return false; }
bool readWkt2(const WktNode&, CoordinateSystem&) { return false; }

const CoordinateSystem& localCoordinateSystem()
{
    static const CoordinateSystem system("LOCAL");
    return system;
}

const CoordinateSystem& etrs89CoordinateSystem()
{
    static const CoordinateSystem system(4258);
    return system;
}

const CoordinateSystem& mars2000CoordinateSystem()
{
    static const CoordinateSystem system(104905);
    return system;
}

const CoordinateSystem& etrs89NationalGridCoordinateSystem()
{
    static const CoordinateSystem system(std::string(
        "PROJCS[\"ETRS89 / British National Grid\","
        "GEOGCS[\"ETRS89\",DATUM[\"European Terrestrial Reference System 1989\","
        "SPHEROID[\"GRS 1980\",6378137,298.257222101,AUTHORITY[\"EPSG\",\"7019\"]],"
        "TOWGS84[0,0,0,0,0,0,0],AUTHORITY[\"EPSG\",\"6258\"]],"
        "PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
        "UNIT[\"degree\",0.01745329251994328,AUTHORITY[\"EPSG\",\"9102\"]],AUTHORITY[\"EPSG\",\"4258\"]],"
        "PROJECTION[\"Transverse_Mercator\",AUTHORITY[\"EPSG\",\"9807\"]],"
        "PARAMETER[\"latitude_of_origin\",49],PARAMETER[\"central_meridian\",-2],"
        "PARAMETER[\"scale_factor\",0.9996012717],PARAMETER[\"false_easting\",400000],"
        "PARAMETER[\"false_northing\",-100000],UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]]]"));
    return system;
}

} // namespace omb
