#include "crs/wkt_node.h"

#include <cstdlib>
#include <iostream>
#include <locale>
#include <sstream>

#include "base/numeric_locale.h"

namespace omb {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Outside quotes: blanks dropped, '(' and ')' as brackets, letters upper-cased.
std::string normalise(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool inQuotes = false;
    for (char c : text) {
        if (c == '"') {
            inQuotes = !inQuotes;
            out += c;
        } else if (inQuotes) {
            out += c;
        } else if (isBlank(c)) {
            continue;
        } else if (c == '(') {
            out += '[';
        } else if (c == ')') {
            out += ']';
        } else {
            out += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        }
    }
    return out;
}

struct Parser {
    const std::string& text;
    bool tooDeep = false;

    // Reads text[begin, end) into `node`; false when it cannot be split.
    bool read(size_t begin, size_t end, int depth, WktNode& node)
    {
        if (depth > WktNode::kMaxDepth) {
            tooDeep = true;
            return false;
        }
        int level = 0;
        bool inQuotes = false;
        bool closed = false;
        size_t keywordEnd = 0, childStart = 0;
        std::vector<std::pair<size_t, size_t>> children;
        for (size_t i = begin; i < end && !closed; ++i) {
            const char c = text[i];
            if (c == '"') {
                inQuotes = !inQuotes;
                continue;
            }
            if (inQuotes) continue;
            if (c == '[') {
                if (level == 0) {
                    keywordEnd = i;
                    childStart = i + 1;
                }
                ++level;
            } else if (c == ',' && level == 1) {
                children.emplace_back(childStart, i);
                childStart = i + 1;
            } else if (c == ']') {
                if (level == 1) {
                    children.emplace_back(childStart, i);
                    closed = true;
                } else {
                    --level;
                }
            }
        }
        if (!closed && level != 0) return false;
        if (!closed) {
            std::string leaf = text.substr(begin, end - begin);
            bool quoted = false;
            if (leaf.size() >= 2 && leaf[0] == '"') {
                leaf = leaf.substr(1, leaf.size() - 2);
                quoted = true;
                // A doubled quote inside a quoted text is one quote.
                std::string unescaped;
                unescaped.reserve(leaf.size());
                for (size_t k = 0; k < leaf.size(); ++k) {
                    unescaped += leaf[k];
                    if (leaf[k] == '"' && k + 1 < leaf.size() && leaf[k + 1] == '"') ++k;
                }
                leaf.swap(unescaped);
            }
            node = WktNode(std::move(leaf), quoted);
            return true;
        }
        node = WktNode(text.substr(begin, keywordEnd - begin), false);
        for (const auto& [b, e] : children) {
            WktNode child;
            if (!read(b, e, depth + 1, child)) {
                if (tooDeep) return false;
                child = WktNode();
            }
            node.addChild(std::move(child));
        }
        return true;
    }
};

} // namespace

WktNode WktNode::parse(const std::string& input)
{
    const std::string text = normalise(input);
    Parser parser{text};
    WktNode root;
    if (parser.read(0, text.size(), 0, root)) return root;
    if (parser.tooDeep)
        std::cerr << "Unsupported WKT text: nested deeper than " << kMaxDepth << " levels" << std::endl;
    return WktNode();
}

const WktNode& WktNode::emptyNode()
{
    static const WktNode empty;
    return empty;
}

const std::string& WktNode::text() const
{
    static const std::string none;
    return kind_ == Text ? text_ : none;
}

double WktNode::toDouble() const
{
    if (kind_ == Real) return real_;
    if (kind_ == Integer) return integer_;
    // The longest leading decimal number: sign, digits, fraction, exponent.
    const char* s = text_.c_str();
    size_t n = 0;
    if (s[n] == '+' || s[n] == '-') ++n;
    size_t digits = 0;
    while (s[n] >= '0' && s[n] <= '9') ++n, ++digits;
    if (s[n] == '.') {
        ++n;
        while (s[n] >= '0' && s[n] <= '9') ++n, ++digits;
    }
    if (digits == 0) return 0;
    if (s[n] == 'e' || s[n] == 'E') {
        size_t m = n + 1;
        if (s[m] == '+' || s[m] == '-') ++m;
        if (s[m] >= '0' && s[m] <= '9') {
            while (s[m] >= '0' && s[m] <= '9') ++m;
            n = m;
        }
    }
    const std::string number(s, n);
    return strtod_l(number.c_str(), nullptr, cNumericLocale());
}

const WktNode& WktNode::child(const std::string& keyword) const
{
    for (const WktNode& c : children_)
        if (c.text() == keyword) return c;
    return emptyNode();
}

WktNode* WktNode::mutableChild(const std::string& keyword)
{
    for (WktNode& c : children_)
        if (c.text() == keyword) return &c;
    return nullptr;
}

bool WktNode::hasChild(const std::string& keyword) const
{
    for (const WktNode& c : children_)
        if (c.text() == keyword) return true;
    return false;
}

WktNode& WktNode::addText(const std::string& text, bool quoted)
{
    children_.emplace_back(text, quoted);
    return children_.back();
}

WktNode& WktNode::addInt(int32_t value)
{
    WktNode& n = addText({}, false);
    n.kind_ = Integer;
    n.integer_ = value;
    return n;
}

WktNode& WktNode::addDouble(double value)
{
    WktNode& n = addText({}, false);
    n.kind_ = Real;
    n.real_ = value;
    return n;
}

WktNode& WktNode::addChild(const WktNode& node)
{
    children_.push_back(node);
    return children_.back();
}

WktNode& WktNode::insertChild(size_t position, const WktNode& node)
{
    if (position > children_.size()) position = children_.size();
    return *children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(position), node);
}

void WktNode::write(std::ostream& out) const
{
    out.imbue(std::locale::classic());
    out.precision(16);
    out.unsetf(std::ios::floatfield);
    writeNode(out);
}

void WktNode::writeNode(std::ostream& out) const
{
    if (quoted_) {
        out << '"';
        for (char c : text()) {
            if (c == '"') out << '"';
            out << c;
        }
        out << '"';
    } else if (kind_ == Real) {
        out << real_;
    } else if (kind_ == Integer) {
        out << integer_;
    } else {
        out << text_;
    }
    if (children_.empty()) return;
    out << '[';
    for (size_t i = 0; i < children_.size(); ++i) {
        if (i) out << ',';
        children_[i].writeNode(out);
    }
    out << ']';
}

std::string WktNode::toString() const
{
    std::ostringstream out;
    write(out);
    return out.str();
}

} // namespace omb
