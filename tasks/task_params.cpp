#include "tasks/task_params.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "base/fs/relative_path.h"
#include "base/text.h"

namespace omb {

// ---- TaskParamMap ----

bool TaskParamMap::describeOrOrder(const std::string& name, const CodingMode& mode, const char* description)
{
    if (mode.describe) {
        if (description) putString(name, description, std::string(), mode);
        return true;
    }
    if (mode.order) {
        const uint64_t position = size();
        set(name, Variant(position));
        return true;
    }
    return false;
}

void TaskParamMap::putString(const std::string& name, const std::string& text, const std::string& def,
                             const CodingMode& mode)
{
    if (!mode.writeDefaults && text == def) return;
    setString(name, text);
}

Variant TaskParamMap::value(const std::string& name, const Variant& def) const
{
    const auto it = find(name);
    return it == end() ? def : it->second;
}

void TaskParamMap::codeString(const std::string& name, std::string& value, const std::string& def,
                              const CodingMode& mode, const char* description)
{
    if (!mode.encode) {
        value = this->value(name, Variant(value)).toString();
        // Without a base folder there is nothing to resolve against: the path
        // stays as stored rather than being read against the working folder.
        if (mode.relativePaths && !mode.baseFolder.empty() && isRelocatablePath(value))
            value = makeAbsoluteLocation(value, mode.baseFolder, true);
        return;
    }
    if (describeOrOrder(name, mode, description)) return;
    if (!mode.writeDefaults && value == def) return;
    std::string stored = value;
    if (mode.relativePaths && !mode.baseFolder.empty() && isRelocatablePath(stored))
        stored = makeRelativePath(stored, mode.baseFolder, true);
    setString(name, stored);
}

void TaskParamMap::codeText(const std::string& name, std::string& value, const std::string& def,
                            const CodingMode& mode, const char* description)
{
    if (!mode.encode) {
        value = this->value(name, Variant(value)).toString();
        return;
    }
    if (describeOrOrder(name, mode, description)) return;
    putString(name, value, def, mode);
}

void TaskParamMap::codeStringList(const std::string& name, std::vector<std::string>& value,
                                  const std::vector<std::string>& def, const CodingMode& mode,
                                  const char* description)
{
    if (!mode.encode) {
        value = this->value(name).toStringArray();
        return;
    }
    if (describeOrOrder(name, mode, description)) return;
    if (!mode.writeDefaults && value == def) return;
    set(name, Variant(value));
}

void TaskParamMap::codeBool(const std::string& name, bool& value, const bool& def, const CodingMode& mode,
                            const char* description)
{
    codeTyped(name, value, def, mode, description);
}

void TaskParamMap::codeKeySet(const std::string& name, std::set<int>& value, const std::set<int>& def,
                              const CodingMode& mode, const char* description)
{
    if (!mode.encode) {
        const auto it = find(name);
        if (it == end()) return;
        const std::vector<uint32_t> keys = it->second.vectorAs<uint32_t>(Variant::UIntArray);
        value.clear();
        for (const uint32_t k : keys) value.insert(static_cast<int>(k));
        return;
    }
    if (describeOrOrder(name, mode, description)) return;
    if (!mode.writeDefaults && value == def) return;
    std::vector<uint32_t> keys;
    keys.reserve(value.size());
    for (const int k : value) keys.push_back(static_cast<uint32_t>(k));
    set(name, Variant(keys));
}

void TaskParamMap::codeInt(const std::string& name, int32_t& value, const int32_t& def, const CodingMode& mode,
                           const char* description)
{
    codeTyped(name, value, def, mode, description);
}

void TaskParamMap::codeUInt(const std::string& name, uint32_t& value, const uint32_t& def, const CodingMode& mode,
                            const char* description)
{
    codeTyped(name, value, def, mode, description);
}

void TaskParamMap::codeDouble(const std::string& name, double& value, const double& def, const CodingMode& mode,
                              const char* description)
{
    codeTyped(name, value, def, mode, description);
}

void TaskParamMap::codeVector3d(const std::string& name, vector3<double>& value, const vector3<double>& def,
                                const CodingMode& mode, const char* description)
{
    codeTyped(name, value, def, mode, description);
}

void TaskParamMap::codeViewpoint(const std::string& name, GLViewpoint& value, const GLViewpoint& def,
                                 const CodingMode& mode, const char* description)
{
    codeTyped(name, value, def, mode, description);
}

void TaskParamMap::codeCoordinateSystem(const std::string& name, CoordinateSystem& value, const CoordinateSystem& def,
                                        const CodingMode& mode, const char* description)
{
    codeTyped(name, value, def, mode, description);
}

// ---- AbstractTaskParams ----

namespace {

CodingMode encodeMode(bool writeDefaults)
{
    CodingMode mode;
    mode.encode = true;
    mode.writeDefaults = writeDefaults;
    return mode;
}

// (position, name) pairs sorted by position, then name.
std::vector<std::pair<uint64_t, std::string>> orderedNames(const TaskParamMap& positions)
{
    std::vector<std::pair<uint64_t, std::string>> list;
    for (const auto& [name, v] : positions) list.emplace_back(v.toUInt64(), name);
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

std::string AbstractTaskParams::displayName() const
{
    const std::string n = name();
    std::string out;
    for (size_t i = 0; i < n.size(); ++i) {
        if (i > 0 && n[i] >= 'A' && n[i] <= 'Z') out += ' ';
        out += n[i];
    }
    return out;
}

void AbstractTaskParams::decode(const TaskParamMap& map, bool relativePaths, const std::string& baseFolder)
{
    CodingMode mode;
    mode.relativePaths = relativePaths;
    mode.baseFolder = baseFolder;
    // Decoding only reads the map; code() takes it by reference for the
    // encoding directions.
    TaskParamMap copy = map;
    code(copy, mode);
}

void AbstractTaskParams::encode(TaskParamMap& map, bool relativePaths, bool writeDefaults,
                                const std::string& baseFolder)
{
    CodingMode mode = encodeMode(writeDefaults);
    mode.relativePaths = relativePaths;
    mode.baseFolder = baseFolder;
    code(map, mode);
}

void AbstractTaskParams::describe(TaskParamMap& map)
{
    CodingMode mode = encodeMode(true);
    mode.describe = true;
    code(map, mode);
}

void AbstractTaskParams::parameterOrder(TaskParamMap& map)
{
    CodingMode mode = encodeMode(true);
    mode.order = true;
    code(map, mode);
}

void AbstractTaskParams::encodeIncluding(TaskParamMap& map, const std::set<std::string>& names)
{
    code(map, encodeMode(false));
    if (names.empty()) return;
    TaskParamMap all;
    code(all, encodeMode(true));
    for (const auto& [name, v] : all)
        if (names.count(name)) map.set(name, v);
}

std::string AbstractTaskParams::text()
{
    TaskParamMap values;
    encodeSummary(values);
    TaskParamMap positions;
    parameterOrder(positions);
    std::vector<std::pair<uint64_t, std::string>> list = orderedNames(positions);
    for (const auto& [name, v] : values)
        if (!positions.count(name)) list.emplace_back(std::numeric_limits<uint64_t>::max(), name);
    std::sort(list.begin(), list.end());

    std::string out;
    for (const auto& [position, name] : list) {
        (void)position;
        const auto it = values.find(name);
        if (name.empty() || it == values.end() || !it->second.isValid() || isSecretParameter(name)) continue;
        const std::string shown = valueText(it->second);
        if (shown.empty()) continue;
        if (!out.empty()) out += ", ";
        out += name + " = " + shown;
    }
    return out;
}

Variant AbstractTaskParams::value(const std::string& name)
{
    TaskParamMap all;
    code(all, encodeMode(true));
    const auto it = all.find(name);
    if (it == all.end() || !it->second.isValid()) throw std::runtime_error("Invalid parameter name");
    return it->second;
}

void AbstractTaskParams::setValue(const std::string& name, const Variant& value)
{
    TaskParamMap all;
    code(all, encodeMode(true));
    all.set(name, value);
    code(all, CodingMode());
}

std::vector<std::string> AbstractTaskParams::parameterNames(bool describedOnly)
{
    TaskParamMap positions;
    parameterOrder(positions);
    TaskParamMap described;
    if (describedOnly) describe(described);
    std::vector<std::string> names;
    for (const auto& [position, name] : orderedNames(positions)) {
        (void)position;
        if (!describedOnly || described.count(name)) names.push_back(name);
    }
    return names;
}

std::map<std::string, std::string> AbstractTaskParams::metaDataEntries()
{
    TaskParamMap all;
    code(all, encodeMode(true));
    TaskParamMap changed;
    code(changed, encodeMode(false));
    TaskParamMap described;
    describe(described);
    const std::string prefix = name();

    std::map<std::string, std::string> entries;
    for (const auto& [key, stored] : all) {
        if (!described.count(key) && !changed.count(key)) continue;
        if (isSecretParameter(key)) continue;
        if (stored.count() >= 2 && stored.typeCode() != Variant::String) continue;
        Variant v = stored;
        int asInt = 0;
        if (Variant::isCustom(v.typeCode()) && enumToInt(v, asInt)) v = Variant(asInt);
        if (Variant::isCustom(v.typeCode())) continue;
        entries[prefix + "/" + key] = v.toString();
    }
    return entries;
}

int AbstractTaskParams::decodeSubtask(const std::string& text) const
{
    if (const SubtaskTableEntry* row = subtaskTable())
        for (; row->name; ++row)
            if (text == row->name) return row->code;
    throw std::runtime_error("Internal error in decoding " + name() + " subtask");
}

std::string AbstractTaskParams::encodeSubtask(int code) const
{
    if (const SubtaskTableEntry* row = subtaskTable())
        for (; row->name; ++row)
            if (row->code == code) return row->name;
    throw std::runtime_error("Internal error in encoding " + name() + " subtask");
}

void AbstractTaskParams::codeSubtask(TaskParamMap& map, const CodingMode& mode, int& subtask,
                                     int defaultSubtask) const
{
    if (mode.encode) {
        if (!mode.describe && !mode.order && subtask != defaultSubtask)
            map.setString("subtask", encodeSubtask(subtask));
        return;
    }
    const auto it = map.find("subtask");
    if (it != map.end()) subtask = decodeSubtask(it->second.toString());
}

// ---- free functions ----

bool isSecretParameter(const std::string& name)
{
    const std::string lower = toLower(name);
    return lower.find("token") != std::string::npos || lower.find("password") != std::string::npos;
}

namespace {

// Geographic and projected systems show their names; a compound or local
// system counts by its horizontal part or its base.
bool hasShownName(const CoordinateSystemDefinition& node)
{
    const auto named = [](const CoordinateSystemDefinition& d) {
        return d.isGeographic() || d.kind == CoordinateSystemKind::Geographic3D || d.isProjected();
    };
    return named(node) || named(node.horizontalPart()) || named(node.base());
}

// Empty for an undefined frame; the system's name; else the kind of surface.
std::string projectionText(const OrthoProjection& projection)
{
    const CoordinateSystemDefinition& node = projection.crs.definition;
    if (!node.isDefined()) return std::string();
    if (hasShownName(node)) return node.name;
    switch (projection.surface) {
    case OrthoProjection::Cylinder: return "Cylindrical";
    case OrthoProjection::Sphere: return "Spherical";
    default: return "Planar";
    }
}

} // namespace

std::string valueText(const Variant& v)
{
    const int32_t code = v.typeCode();
    if (Variant::isCustom(code)) {
        if (code == Variant::typeCodeOf<CoordinateSystem>()) return v.value<CoordinateSystem>().definition.name;
        if (code == Variant::typeCodeOf<OrthoProjection>()) return projectionText(v.value<OrthoProjection>());
        if (const detail::EnumerationInfo* info = detail::findEnumeration(code))
            if (info->names) return enumText(info->names, info->read(v));
        return std::string();
    }
    switch (code) {
    case Variant::Bool: return v.toBool() ? "on" : "off";
    case Variant::Int:
    case Variant::UInt:
    case Variant::Float:
    case Variant::Double:
    case Variant::String: return v.toString();
    case Variant::IntArray:
    case Variant::UIntArray:
    case Variant::FloatArray:
    case Variant::DoubleArray:
    case Variant::StringArray: {
        const uint64_t n = v.count();
        if (n == 1) return v.toString();
        if (n < 2 || n > 5) return std::string();
        return "[" + joinStrings(v.toStringArray(), ", ") + "]";
    }
    default: return std::string();
    }
}

bool isRelocatablePath(const std::string& text)
{
    if (text.empty()) return false;
    if (text[0] != '{') return true;
    for (const char* placeholder : {"{projectpath}", "{projectfolder}", "{imagefolder}"})
        if (startsWith(text, placeholder)) return false;
    return true;
}

} // namespace omb
