#pragma once
// The node tree of well-known text, KEYWORD[child,child,...], shared by the
// WKT dialects: reading text into a tree and writing a tree as compact text.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace omb {

class WktNode {
public:
    enum Kind : int32_t { Text = 0, Real = 1, Integer = 2 };

    // Deepest nesting that `parse` accepts.
    static constexpr int kMaxDepth = 64;

    WktNode() = default;
    WktNode(std::string text, bool quoted) : quoted_(quoted), text_(std::move(text)) {}

    // The tree of a text. Outside quotes, blanks are dropped, letters
    // upper-cased and parentheses read as brackets; a doubled quote inside a
    // quoted text stands for one quote. Text that cannot be split, or that
    // nests deeper than kMaxDepth (reported on standard error), gives the
    // empty node. Leaves stay text, numbers included.
    static WktNode parse(const std::string& text);
    // Compact text in the classic locale, reals with 16 significant digits;
    // quotes inside quoted texts are doubled.
    std::string toString() const;
    void write(std::ostream& out) const;

    // The shared empty node: unquoted, empty text, no children.
    static const WktNode& emptyNode();
    bool isEmpty() const { return kind_ == Text && !quoted_ && text_.empty() && children_.empty(); }

    int32_t kind() const { return kind_; }
    bool quoted() const { return quoted_; }
    // The text of a text node; empty for real and integer nodes.
    const std::string& text() const;
    // The value of a real or integer node, or the longest leading decimal
    // number of a text (0 when there is none).
    double toDouble() const;

    // The first child whose text equals the keyword (case matters), or the empty node.
    const WktNode& child(const std::string& keyword) const;
    // The same for changing the tree; null when no child matches.
    WktNode* mutableChild(const std::string& keyword);
    bool hasChild(const std::string& keyword) const;
    const std::vector<WktNode>& children() const { return children_; }
    std::vector<WktNode>& mutableChildren() { return children_; }
    size_t childCount() const { return children_.size(); }

    WktNode& addText(const std::string& text, bool quoted);
    WktNode& addInt(int32_t value);
    WktNode& addDouble(double value);
    WktNode& addChild(const WktNode& node);
    WktNode& insertChild(size_t position, const WktNode& node);

private:
    void writeNode(std::ostream& out) const;

    int32_t kind_ = Text;
    bool quoted_ = false;
    std::string text_;
    double real_ = 0;
    int32_t integer_ = 0;
    std::vector<WktNode> children_;
};

} // namespace omb
