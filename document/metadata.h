#pragma once
// MetaData: the key/value record that photos and document objects carry.
// Copies share one block until one of them changes (copy-on-write).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace omb {

class MetaData {
public:
    // Keys in byte order (std::less<std::string>), each with its value text.
    struct Data {
        std::map<std::string, std::string> map;
    };

    MetaData() = default;
    MetaData(const MetaData&) = default;
    MetaData& operator=(const MetaData&) = default;
    MetaData(MetaData&&) noexcept = default;
    MetaData& operator=(MetaData&&) noexcept = default;

    // The map for reading; a record without a block gets an empty one.
    const std::map<std::string, std::string>& map();
    // The map for writing: the block is made private first (detach).
    std::map<std::string, std::string>& mutableMap();
    // Replaces a shared block by a private deep copy; nothing when unshared.
    void detach();

    size_t size();
    bool contains(const std::string& key);
    // True when some key begins with prefix + "/".
    bool hasGroup(const std::string& prefix);
    // The value of the key, or defaultValue when absent.
    std::string get(const std::string& key, const std::string& defaultValue = std::string());
    // (key, value) at a position of the key order; two empty texts past the end.
    std::pair<std::string, std::string> entry(size_t index);
    std::set<std::string> keys();

    void set(const std::string& key, const std::string& value);
    void remove(const std::string& key);
    void clear();
    // Erases every key of the group prefix + "/".
    void removeGroup(const std::string& prefix);
    // Moves the old key's value to the new key; nothing when the old key is absent.
    void renameKey(const std::string& oldKey, const std::string& newKey);
    // Moves every key of the old group into the new group, overwriting.
    // The new prefix must not lie inside the old group.
    void renameGroup(const std::string& oldPrefix, const std::string& newPrefix);
    // Copies every key of other into this record, other's values winning.
    void merge(MetaData& other);
    // Copies the keys of one group of other, other's values winning.
    void copyGroup(MetaData& other, const std::string& prefix);
    // Copies one key from other when other has it.
    void copyKey(MetaData& other, const std::string& key);

    // "Exif/FocalLength" in millimetres (a/b divides); 0 when absent.
    double focalLength();
    // Pixel width and height in millimetres from the focal-plane resolution
    // (divided by the digital zoom), else from the focal length and its 35 mm
    // equivalent over the image diagonal; (0, 0) when neither is available.
    std::pair<double, double> pixelSize();
    // Sets "File/ImageWidth" / "File/ImageHeight" to the decimal number.
    void setImageWidth(uint64_t width);
    void setImageHeight(uint64_t height);

    // Number of records that share this record's block (0 without a block).
    long useCount() const { return data_.use_count(); }

private:
    std::shared_ptr<Data> data_;
};

// A metadata number: "a/b" gives a divided by b; other texts read as a
// number in the classic locale (0 when unreadable).
double parseMetaFloat(const std::string& text);

} // namespace omb
