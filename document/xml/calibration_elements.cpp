#include "document/xml/calibration_elements.h"

#include <iostream>
#include <sstream>

#include "document/xml/elements.h"

namespace omb {

namespace {

const char* const kSensorTypeTexts[] = {"frame",       "frame",       "fisheye", "equidistant_fisheye",
                                        "spherical",   "transverse_spherical", "cylindrical",
                                        "transverse_cylindrical", "rpc", "", "equisolid_fisheye"};

const char* const kParamNames[18] = {"f",  "cx", "cy", "b1", "b2", "b3", "k1", "k2", "k3",
                                     "k4", "p1", "p2", "p3", "p4", "s1", "s2", "s3", "s4"};

double number(const std::string& text)
{
    return Variant(text).toDouble();
}

int64_t integer(const std::string& text)
{
    return Variant(text).toInt64();
}

void addNumber(XmlElement& parent, const char* name, double value)
{
    parent.addChild(name, Variant(formatDouble17(value)));
}

void addNonZero(XmlElement& parent, const char* name, double value)
{
    if (value != 0) addNumber(parent, name, value); // a NaN is written
}

template <size_t N>
void addList(XmlElement& parent, const char* name, const std::array<double, N>& values)
{
    parent.addChild(name, Variant(formatDoubles(values.data(), N)));
}

template <size_t N>
std::array<double, N> readList(const XmlElement& element)
{
    std::array<double, N> values{};
    parseDoubles(element.text(), values.data(), N);
    return values;
}

bool allZero(const double* values, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (values[i] != 0) return false;
    return true;
}

} // namespace

std::string sensorTypeToString(int32_t type)
{
    return type >= 0 && type <= 10 ? kSensorTypeTexts[type] : std::string();
}

bool sensorTypeFromString(const std::string& text, int32_t& type)
{
    if (text.empty()) return false;
    for (int32_t i = 1; i <= 10; ++i)
        if (text == kSensorTypeTexts[i]) {
            type = i;
            return true;
        }
    return false;
}

// ---- calibration ----

Calibration readCalibration(const XmlElement* element)
{
    if (!element) return Calibration();
    std::string typeText = element->attribute("type", std::string());
    if (const XmlElement* t = element->findChild("type")) typeText = t->text();
    int32_t type = SensorTypeFrame;
    if (!sensorTypeFromString(typeText, type)) type = SensorTypeFrame;
    uint64_t width = 0, height = 0;
    if (const XmlElement* w = element->findChild("width")) width = static_cast<uint64_t>(integer(w->text()));
    if (const XmlElement* h = element->findChild("height")) height = static_cast<uint64_t>(integer(h->text()));
    if (const XmlElement* r = element->findChild("resolution")) {
        width = static_cast<uint64_t>(integer(r->attribute("width", std::string("0"))));
        height = static_cast<uint64_t>(integer(r->attribute("height", std::string("0"))));
    }
    Calibration c(type, width, height);

    const bool older = element->hasChild("fx") || element->hasChild("fy");
    for (const XmlElement* child : element->children()) {
        const std::string& name = child->name();
        double* term = nullptr;
        if (older) {
            if (name == "fx") term = &c.b1;
            else if (name == "fy") term = &c.f;
            else if (name == "skew") term = &c.b2;
            else if (name == "p1") term = &c.p2;
            else if (name == "p2") term = &c.p1;
            else if (name != "f" && name != "b1" && name != "b2" && name != "b3")
                for (int i = 0; i < 18; ++i)
                    if (name == kParamNames[i]) term = c.param(i);
        } else {
            for (int i = 0; i < 18; ++i)
                if (name == kParamNames[i]) term = c.param(i);
        }
        if (term) *term = number(child->text());
    }
    if (older) {
        c.b1 -= c.f;
        c.cx -= static_cast<double>(c.width) / 2;
        c.cy -= static_cast<double>(c.height) / 2;
    }

    if (type == SensorTypeRpc) {
        std::array<double, 3> objectOffset{}, objectScale{};
        std::array<double, 2> imageOffset{}, imageScale{};
        std::array<double, 20> lineNum{}, lineDen{}, sampNum{}, sampDen{};
        for (const XmlElement* child : element->children()) {
            const std::string& name = child->name();
            if (name == "object_offset") objectOffset = readList<3>(*child);
            else if (name == "object_scale") objectScale = readList<3>(*child);
            else if (name == "image_offset") imageOffset = readList<2>(*child);
            else if (name == "image_scale") imageScale = readList<2>(*child);
            else if (name == "line_num_coeff") lineNum = readList<20>(*child);
            else if (name == "line_den_coeff") lineDen = readList<20>(*child);
            else if (name == "samp_num_coeff") sampNum = readList<20>(*child);
            else if (name == "samp_den_coeff") sampDen = readList<20>(*child);
        }
        RpcModel& rpc = c.rpc ? *c.rpc : c.rpc.emplace();
        rpc.imageOffset = imageOffset;
        rpc.setImageScale(imageScale);
        rpc.objectOffset = objectOffset;
        rpc.setObjectScale(objectScale);
        rpc.lineNumerator = lineNum;
        rpc.lineDenominator = lineDen;
        rpc.sampleNumerator = sampNum;
        rpc.sampleDenominator = sampDen;
    }

    if (const XmlElement* corrections = element->findChild("corrections");
        corrections && corrections->attribute("type", std::string()) == "fourier") {
        if (const XmlElement* coeffs = corrections->findChild("coeffs"))
            c.corrections.coefficients = parseDoubleList(coeffs->text());
        if (const XmlElement* extent = corrections->findChild("extent")) {
            if (const XmlElement* min = extent->findChild("min")) {
                double v[2] = {c.corrections.extent.min.x, c.corrections.extent.min.y};
                parseDoubles(min->text(), v, 2);
                c.corrections.extent.min = {v[0], v[1]};
            }
            if (const XmlElement* max = extent->findChild("max")) {
                double v[2] = {c.corrections.extent.max.x, c.corrections.extent.max.y};
                parseDoubles(max->text(), v, 2);
                c.corrections.extent.max = {v[0], v[1]};
            }
        }
    }
    return c;
}

XmlElement* writeCalibration(XmlElement* parent, const Calibration& c, const DocumentVersion& version)
{
    if (!parent) return nullptr;
    XmlElement* e = parent->addChild("calibration");
    const bool v100 = version >= DocumentVersion{1, 0, 0};
    const bool older = version < DocumentVersion{1, 4, 0};
    if (v100) {
        if (const std::string text = sensorTypeToString(c.type); !text.empty()) e->setAttribute("type", text);
    }
    if (c.width != 0 || c.height != 0) {
        if (version == DocumentVersion{0, 9, 0}) {
            e->addChild("width", Variant(std::to_string(c.width)));
            e->addChild("height", Variant(std::to_string(c.height)));
        } else if (v100) {
            XmlElement* r = e->addChild("resolution");
            r->setAttribute("width", std::to_string(c.width));
            r->setAttribute("height", std::to_string(c.height));
        }
    }
    if (older) {
        addNumber(*e, "fx", c.f + c.b1);
        addNumber(*e, "fy", c.f);
        addNumber(*e, "cx", static_cast<double>(c.width) / 2 + c.cx);
        addNumber(*e, "cy", static_cast<double>(c.height) / 2 + c.cy);
        addNonZero(*e, "skew", c.b2);
    } else {
        if (c.type == SensorTypeRpc ? c.f != 1 : c.f != 0) addNumber(*e, "f", c.f);
        addNonZero(*e, "cx", c.cx);
        addNonZero(*e, "cy", c.cy);
        addNonZero(*e, "b1", c.b1);
        addNonZero(*e, "b2", c.b2);
        addNonZero(*e, "b3", c.b3);
    }
    addNonZero(*e, "k1", c.k1);
    addNonZero(*e, "k2", c.k2);
    addNonZero(*e, "k3", c.k3);
    addNonZero(*e, "k4", c.k4);
    addNonZero(*e, "p1", older ? c.p2 : c.p1);
    addNonZero(*e, "p2", older ? c.p1 : c.p2);
    addNonZero(*e, "p3", c.p3);
    addNonZero(*e, "p4", c.p4);
    addNonZero(*e, "s1", c.s1);
    addNonZero(*e, "s2", c.s2);
    addNonZero(*e, "s3", c.s3);
    addNonZero(*e, "s4", c.s4);
    if (c.type == SensorTypeRpc) {
        const RpcModel rpc = c.rpc ? *c.rpc : RpcModel();
        if (!allZero(rpc.objectOffset.data(), 3)) addList(*e, "object_offset", rpc.objectOffset);
        addList(*e, "object_scale", rpc.objectScale);
        if (!allZero(rpc.imageOffset.data(), 2)) addList(*e, "image_offset", rpc.imageOffset);
        addList(*e, "image_scale", rpc.imageScale);
        addList(*e, "line_num_coeff", rpc.lineNumerator);
        addList(*e, "line_den_coeff", rpc.lineDenominator);
        addList(*e, "samp_num_coeff", rpc.sampleNumerator);
        addList(*e, "samp_den_coeff", rpc.sampleDenominator);
    }
    if (!c.corrections.coefficients.empty()) {
        XmlElement* corrections = e->addChild("corrections");
        corrections->setAttribute("type", "fourier");
        corrections->addChild("coeffs", Variant(formatDoubles(c.corrections.coefficients.data(),
                                                              c.corrections.coefficients.size())));
        const bbox2<double>& extent = c.corrections.extent;
        if (!extent.isEmpty()) {
            XmlElement* x = corrections->addChild("extent");
            const double min[2] = {extent.min.x, extent.min.y}, max[2] = {extent.max.x, extent.max.y};
            x->addChild("min", Variant(formatDoubles(min, 2)));
            x->addChild("max", Variant(formatDoubles(max, 2)));
        }
    }
    return e;
}

// ---- parameter lists and masks ----

bool parseCalibrationParams(const std::string& text, std::vector<int32_t>& params)
{
    std::vector<int32_t> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        int32_t index = -1;
        for (int32_t i = 0; i < 18; ++i)
            if (word == kParamNames[i]) index = i;
        if (index < 0) return false;
        out.push_back(index);
    }
    params = std::move(out);
    return true;
}

bool parseCalibrationParamMask(const std::string& text, int32_t& mask)
{
    std::vector<int32_t> params;
    if (!parseCalibrationParams(text, params)) return false;
    int32_t m = 0;
    for (int32_t index : params) m |= int32_t(1) << index;
    mask = m;
    return true;
}

std::string formatCalibrationParams(const std::vector<int32_t>& params)
{
    std::string text;
    for (int32_t index : params) {
        if (index < 0 || index >= 18) continue;
        if (!text.empty()) text += ' ';
        text += kParamNames[index];
    }
    return text;
}

std::string formatCalibrationParamMask(int32_t mask)
{
    std::vector<int32_t> params;
    for (int32_t bit = 0; bit < 20; ++bit)
        if (mask & (int32_t(1) << bit)) params.push_back(bit);
    return formatCalibrationParams(params);
}

// ---- covariance ----

CalibrationCovariance readCalibrationCovariance(const XmlElement* element)
{
    CalibrationCovariance covariance;
    if (!element) return covariance;
    const XmlElement* params = element->findChild("params");
    const XmlElement* coeffs = element->findChild("coeffs");
    if (!params || !coeffs) return covariance;
    std::vector<double> values = parseDoubleList(coeffs->text());
    if (!parseCalibrationParams(params->text(), covariance.params)) return CalibrationCovariance();
    const size_t n = covariance.params.size();
    if (values.size() != n * n) {
        std::cerr << "Warning: wrong covariance matrix size" << std::endl;
        values.resize(n * n, 0.0);
    }
    covariance.coefficients = std::move(values);
    return covariance;
}

XmlElement* writeCalibrationCovariance(XmlElement* parent, const CalibrationCovariance& covariance)
{
    if (!parent || covariance.params.empty()) return nullptr;
    XmlElement* e = parent->addChild("covariance");
    e->addChild("params", Variant(formatCalibrationParams(covariance.params)));
    e->addChild("coeffs", Variant(formatDoubles(covariance.coefficients.data(), covariance.coefficients.size())));
    return e;
}

// ---- vignetting ----

Vignetting readVignetting(const XmlElement* element)
{
    Vignetting v;
    if (!element) return v;
    std::vector<const XmlElement*> bands = element->findChildren("band");
    if (bands.empty()) bands.push_back(element);
    for (const XmlElement* band : bands) {
        std::array<double, 10> record{};
        for (const XmlElement* coeff : band->findChildren("coeff")) {
            const int slot = vignettingSlot(intAttribute(*coeff, "i", 0), intAttribute(*coeff, "j", 0));
            if (slot >= 0) record[slot] = number(coeff->text());
        }
        v.bands.push_back(record);
    }
    return v;
}

void writeVignettingCoeff(XmlElement& element, int i, int j, double value)
{
    if (value == 0) return;
    XmlElement* coeff = element.addChild("coeff", Variant(formatDouble17(value)));
    coeff->setAttribute("i", std::to_string(i));
    coeff->setAttribute("j", std::to_string(j));
}

XmlElement* writeVignetting(XmlElement* parent, const Vignetting& vignetting)
{
    if (!parent || !vignetting.hasRecord()) return nullptr;
    static const int pairs[10][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {0, 2}, {1, 1}, {3, 0}, {0, 3}, {2, 1}, {1, 2}};
    XmlElement* e = parent->addChild("vignetting");
    for (const auto& record : vignetting.bands) {
        XmlElement* band = vignetting.bands.size() == 1 ? e : e->addChild("band");
        for (int s = 0; s < 10; ++s) writeVignettingCoeff(*band, pairs[s][0], pairs[s][1], record[s]);
    }
    return e;
}

// ---- range ----

ValueRange readRange(const XmlElement* element)
{
    ValueRange range;
    if (!element) return range;
    if (const XmlElement* min = element->findChild("min")) range.min = number(min->text());
    if (const XmlElement* max = element->findChild("max")) range.max = number(max->text());
    return range;
}

void writeRange(XmlElement* element, const ValueRange& range)
{
    if (!element) return;
    element->addChild("min", Variant(formatDouble17(range.min)));
    element->addChild("max", Variant(formatDouble17(range.max)));
}

} // namespace omb
