#pragma once
// Task parameter records and their coding. A record writes itself into, and
// reads itself back from, a TaskParamMap through one virtual code() that a
// CodingMode steers: decode, encode, describe or list the coding order. The
// summary line, access by name and the processing metadata rest on it.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/values/variant.h"
#include "tasks/custom_types.h"

namespace omb {

class MetaData;

// Flags of one coding pass. relativePaths converts text parameters holding
// paths against baseFolder (the project's folder); with an empty baseFolder
// paths are kept as they are.
struct CodingMode {
    bool encode = false;
    bool describe = false;
    bool order = false;
    bool writeDefaults = false;
    bool relativePaths = false;
    std::string baseFolder;
};

// Where a task runs.
enum class TaskScope : int { Frame = 0, Chunk = 1, Document = 2 };

// A row of a record's subtask table; the table ends at the first null name.
struct SubtaskTableEntry {
    int32_t code;
    const char* name;
};

// Parameter name -> value, ordered byte-wise. Encoding adds or replaces
// entries and never removes one; decoding ignores names it does not code.
class TaskParamMap : public std::map<std::string, Variant> {
public:
    // Typed coding steps: (name, member, default, mode, description or null).
    void codeString(const std::string& name, std::string& value, const std::string& def, const CodingMode& mode,
                    const char* description);
    // A plain text: never treated as a path.
    void codeText(const std::string& name, std::string& value, const std::string& def, const CodingMode& mode,
                  const char* description);
    // A list of texts stored as a StringArray. Decoding always replaces the
    // list, so an absent name leaves it empty.
    void codeStringList(const std::string& name, std::vector<std::string>& value,
                        const std::vector<std::string>& def, const CodingMode& mode, const char* description);
    void codeBool(const std::string& name, bool& value, const bool& def, const CodingMode& mode,
                  const char* description);
    // Keys stored ascending as a uint32 array; a text "3;5" decodes too.
    void codeKeySet(const std::string& name, std::set<int>& value, const std::set<int>& def, const CodingMode& mode,
                    const char* description);
    void codeInt(const std::string& name, int32_t& value, const int32_t& def, const CodingMode& mode,
                 const char* description);
    void codeUInt(const std::string& name, uint32_t& value, const uint32_t& def, const CodingMode& mode,
                  const char* description);
    // A NaN never equals its default, so it is always stored.
    void codeDouble(const std::string& name, double& value, const double& def, const CodingMode& mode,
                    const char* description);
    void codeVector3d(const std::string& name, vector3<double>& value, const vector3<double>& def,
                      const CodingMode& mode, const char* description);
    void codeViewpoint(const std::string& name, GLViewpoint& value, const GLViewpoint& def, const CodingMode& mode,
                       const char* description);
    void codeCoordinateSystem(const std::string& name, CoordinateSystem& value, const CoordinateSystem& def,
                              const CodingMode& mode, const char* description);
    // Any registered enumeration; decoding takes only a Variant of E itself.
    template <class E>
    void codeEnum(const std::string& name, E& value, const E& def, const CodingMode& mode, const char* description)
    {
        codeTyped(name, value, def, mode, description);
    }
    // The same protocol for any registered custom value type.
    template <VariantCustom T>
    void codeCustom(const std::string& name, T& value, const T& def, const CodingMode& mode,
                    const char* description)
    {
        codeTyped(name, value, def, mode, description);
    }

    // The decode branch alone: the field changes only when the name is
    // present and converts to the field's type.
    template <class T>
    void get(const std::string& name, T& value) const;
    // The value branch of encoding alone.
    template <class T>
    void putIfChanged(const std::string& name, const T& value, const T& def, const CodingMode& mode);
    // Stores unconditionally, replacing any entry.
    template <class T>
    void put(const std::string& name, const T& value);
    void put(const std::string& name, uint64_t value) { set(name, Variant(value)); }

    // Stores the text unless writeDefaults is clear and it equals the default.
    void putString(const std::string& name, const std::string& text, const std::string& def, const CodingMode& mode);
    void setString(const std::string& name, const std::string& text) { set(name, Variant(text)); }
    // A copy of the stored value, or of def when the name is absent.
    Variant value(const std::string& name, const Variant& def = Variant()) const;
    void set(const std::string& name, const Variant& value) { (*this)[name] = value; }

private:
    template <class T>
    void codeTyped(const std::string& name, T& value, const T& def, const CodingMode& mode, const char* description);
    // Describe and order branches; true when the step is done.
    bool describeOrOrder(const std::string& name, const CodingMode& mode, const char* description);
};

// The base of every task parameter record. A derived record holds one member
// per parameter, initialised to its default by its default constructor.
class AbstractTaskParams {
public:
    virtual ~AbstractTaskParams() = default;
    // The task's identifier, e.g. "LoadProject".
    virtual std::string name() const = 0;
    virtual TaskScope scope() const = 0;
    // name() with a blank before every capital that is not the first letter.
    virtual std::string displayName() const;
    // Answered by derived records from their settings; nothing here reads it.
    virtual bool usesHeavyResources() const { return false; }
    virtual bool isCleanupSubtask() const { return false; }
    virtual bool isFrameSubtask() const { return false; }
    // Throws invalid_parameter naming the parameter and the broken rule.
    virtual void validate() const {}
    virtual void code(TaskParamMap& map, const CodingMode& mode) { (void)map, (void)mode; }
    virtual const SubtaskTableEntry* subtaskTable() const { return nullptr; }
    virtual void encodeSummary(TaskParamMap& map) { encodeIncluding(map, {}); }

    void decode(const TaskParamMap& map, bool relativePaths, const std::string& baseFolder = std::string());
    void encode(TaskParamMap& map, bool relativePaths, bool writeDefaults,
                const std::string& baseFolder = std::string());
    void describe(TaskParamMap& map);
    void parameterOrder(TaskParamMap& map);
    // Changed values, plus the given names with their values even when default.
    void encodeIncluding(TaskParamMap& map, const std::set<std::string>& names);
    // The summary line: "name = value" pairs in coding order joined by ", ";
    // secret parameters are left out.
    std::string text();
    // Throws std::runtime_error "Invalid parameter name" for a name not coded.
    Variant value(const std::string& name);
    // A name that is not coded changes nothing.
    void setValue(const std::string& name, const Variant& value);
    std::vector<std::string> parameterNames(bool describedOnly);
    // "<name()>/<parameter>" -> value text of described or changed scalar
    // parameters, secret ones left out.
    std::shared_ptr<MetaData> metaData();
    // The entries of metaData(), by key.
    std::map<std::string, std::string> metaDataEntries();
    // Throws "Internal error in decoding <name()> subtask" when unknown.
    int decodeSubtask(const std::string& text) const;
    // Throws "Internal error in encoding <name()> subtask" when unknown.
    std::string encodeSubtask(int code) const;

protected:
    // The "subtask" step of a record with a subtask table.
    void codeSubtask(TaskParamMap& map, const CodingMode& mode, int& subtask, int defaultSubtask) const;
};

// True for the names of account secrets ("token", "password" and names
// containing them): their values never appear in the summary line or the
// processing metadata.
bool isSecretParameter(const std::string& name);

// The display text of one parameter value: enumeration names, "on"/"off",
// numbers and texts, short arrays as "[a, b]"; empty for what is not shown.
std::string valueText(const Variant& value);
// False for an empty text and for texts that begin with "{projectpath}",
// "{projectfolder}" or "{imagefolder}"; true otherwise.
bool isRelocatablePath(const std::string& text);

// ---- templates ----

namespace detail {

template <class T>
struct ParamCoding {
    static int32_t code() { return Variant::typeCodeOf<T>(); }
    static Variant make(const T& v) { return Variant(v); }
    static T read(const Variant& v) { return v.value<T>(); }
    static bool equal(const T& a, const T& b)
    {
        if constexpr (VariantCustom<T>) return VariantCustomType<T>::equal(a, b);
        else return a == b;
    }
};

} // namespace detail

template <class T>
void TaskParamMap::get(const std::string& name, T& value) const
{
    const auto it = find(name);
    if (it == end()) return;
    Variant copy = it->second;
    if (copy.convertTo(detail::ParamCoding<T>::code())) value = detail::ParamCoding<T>::read(copy);
}

template <class T>
void TaskParamMap::putIfChanged(const std::string& name, const T& value, const T& def, const CodingMode& mode)
{
    if (!mode.writeDefaults && detail::ParamCoding<T>::equal(value, def)) return;
    put(name, value);
}

template <class T>
void TaskParamMap::put(const std::string& name, const T& value)
{
    set(name, detail::ParamCoding<T>::make(value));
}

template <class T>
void TaskParamMap::codeTyped(const std::string& name, T& value, const T& def, const CodingMode& mode,
                             const char* description)
{
    if (!mode.encode) {
        get(name, value);
        return;
    }
    if (describeOrOrder(name, mode, description)) return;
    putIfChanged(name, value, def, mode);
}

} // namespace omb
