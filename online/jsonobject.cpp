/*
 * Implements JsonObject over an nlohmann ordered_json document held through a shared pointer.
 * parsePath splits a path into tokens. resolve walks them with step into a Found, which is an
 * error, undefined, a pointer into the document or a computed copy such as a length. Writes go
 * through writeTarget, which requires every step but the last to land on a real node, and assign
 * then stores into the object or array it reaches. Text leaves through stringify (JSON) or jsText
 * (String() form), both using jsMemberOrder and jsNumberText. Input text first passes beyondLimits
 * and UTF-8 repair, then is parsed with exceptions off.
 */
#include "online/jsonobject.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/codec.h"

namespace wf {
namespace {

using Json = nlohmann::ordered_json;

// Deeper documents are refused: printing and copying them recurses.
constexpr int kMaxDepth = 512;
// An index this far beyond the end of an array is not filled up to.
constexpr std::size_t kMaxArrayGrowth = 100000;
// beyondLimits compares this with the colons it counts at one object level.
constexpr std::size_t kMaxObjectMembers = 5000;

// One step of a path: a member name, or a bracketed index or key.
struct Token {
    std::string key;                 // the member name, or the index as text
    std::optional<long long> index;  // set when key is a canonical integer
};

// What a path leads to: a JavaScript error, undefined, a node of the document, or a computed
// value such as a length.
struct Found {
    // step leaves the state Undefined when a member or index is missing, and sets Error only when
    // stepping from null or undefined.
    enum State { Error, Undefined, Node, Computed } state = Undefined;
    const Json* node = nullptr;
    // Once a step yields a computed value, every later step copies out of it rather than pointing
    // into it, because resolve overwrites the previous Found and a pointer into its computed copy
    // would dangle.
    Json computed;
    // Null for Error and Undefined, so callers treat both as no value.
    const Json* value() const {
        return state == Node ? node : state == Computed ? &computed : nullptr;
    }
};

// Accepts an optional minus sign and then digits with no leading zero. "12" gives 12, "-3" gives
// -3, and "012", "-0", "1e3" and "" give nothing. At most 15 characters, so strtoll cannot
// overflow.
std::optional<long long> canonicalIndex(std::string_view text) {
    if (text.empty() || text.size() > 15) return std::nullopt;
    std::size_t start = text[0] == '-' ? 1 : 0;
    if (start == text.size()) return std::nullopt;
    // A zero is allowed only as the sole digit: "0" passes, while "07" and "-05" fail.
    if (text[start] == '0' && text.size() > start + 1) return std::nullopt;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    if (text == "-0") return std::nullopt;
    return std::strtoll(std::string(text).c_str(), nullptr, 10);
}

// Strips only space, tab, CR and LF; all-blank text becomes empty.
std::string trim(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// A member name that JavaScript accepts after a dot.
bool isIdentifier(std::string_view name) {
    // A leading digit fails. Bytes of 0x80 and above pass, so UTF-8 names are accepted after a
    // dot.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
    });
}

// "a.b[0]['c']" into its member and index steps; nothing when it is not a valid suffix.
std::optional<std::vector<Token>> parsePath(std::string_view path) {
    // "a.b[0]['c']" yields the tokens a, b, 0 (with index 0) and c. An empty path yields no
    // tokens, which resolve takes as the root itself.
    std::vector<Token> tokens;
    std::size_t i = 0;
    // Reads up to the next '.' or '[', so blanks around a name, as in "a . b", are trimmed away.
    auto readName = [&]() -> std::optional<Token> {
        std::size_t start = i;
        while (i < path.size() && path[i] != '.' && path[i] != '[') ++i;
        std::string name = trim(path.substr(start, i - start));
        if (!isIdentifier(name)) return std::nullopt;
        return Token{name, std::nullopt};
    };
    // A path starting with '[' has no leading name.
    if (!path.empty() && path[0] != '[') {
        auto first = readName();
        if (!first) return std::nullopt;
        tokens.push_back(*first);
    }
    while (i < path.size()) {
        if (path[i] == '.') {
            ++i;
            auto next = readName();
            if (!next) return std::nullopt;
            tokens.push_back(*next);
        } else if (path[i] == '[') {
            // The first ']' closes the bracket, so a quoted key cannot itself hold ']'.
            std::size_t close = path.find(']', i);
            if (close == std::string_view::npos) return std::nullopt;
            std::string inside = trim(path.substr(i + 1, close - i - 1));
            i = close + 1;
            // A quoted key is also checked for an index, so ['0'] and [0] reach the same array
            // element, as in JavaScript.
            if (inside.size() >= 2 && (inside[0] == '\'' || inside[0] == '"') &&
                inside.back() == inside[0]) {
                std::string key = inside.substr(1, inside.size() - 2);
                tokens.push_back(Token{key, canonicalIndex(key)});
            } else if (auto index = canonicalIndex(inside)) {
                tokens.push_back(Token{inside, index});
            } else {
                return std::nullopt;
            }
        } else {
            // Anything other than '.' or '[' after a step, as in "[0]x", makes the path invalid.
            return std::nullopt;
        }
    }
    return tokens;
}

// JavaScript's length counts UTF-16 code units, so a character outside the Basic Multilingual
// Plane counts as 2.
std::size_t utf16Length(const std::string& text) {
    return utf8ToUtf16(text).size();
}

// Objects give a member or Undefined. Arrays give an in-range element, their size for "length", or
// Undefined. Strings answer only "length". Numbers and booleans give Undefined.
Found step(const Found& from, const Token& token) {
    Found out;
    const Json* node = from.value();
    if (!node || node->is_null()) {
        out.state = Found::Error;  // reading a member of null or undefined throws
        return out;
    }
    if (node->is_object()) {
        auto it = node->find(token.key);
        if (it != node->end()) {
            // The result stays a Node only while every earlier step was a Node.
            out.state = from.state == Found::Node ? Found::Node : Found::Computed;
            if (out.state == Found::Node) {
                out.node = &*it;
            } else {
                out.computed = *it;
            }
        }
        return out;
    }
    if (node->is_array()) {
        if (token.index && *token.index >= 0 &&
            static_cast<std::size_t>(*token.index) < node->size()) {
            out.state = from.state == Found::Node ? Found::Node : Found::Computed;
            const Json& element = (*node)[static_cast<std::size_t>(*token.index)];
            if (out.state == Found::Node) {
                out.node = &element;
            } else {
                out.computed = element;
            }
        } else if (token.key == "length") {
            out.state = Found::Computed;
            out.computed = node->size();
        }
        return out;
    }
    if (node->is_string() && token.key == "length") {
        out.state = Found::Computed;
        out.computed = utf16Length(node->get_ref<const std::string&>());
    }
    return out;
}

// On {} the path "a.b" gives Undefined for a, then Error for b. On {"a":null} it gives a null
// node, then Error. An unparsable path is an Error from the start.
Found resolve(const Json& root, std::string_view path) {
    Found found;
    found.state = Found::Node;
    found.node = &root;
    auto tokens = parsePath(path);
    if (!tokens) {
        found.state = Found::Error;
        return found;
    }
    for (const Token& token : *tokens) {
        found = step(found, token);
        // Undefined does not stop the walk; the next step turns it into Error, as JavaScript
        // throws on reading a member of undefined.
        if (found.state == Found::Error) break;
    }
    return found;
}

// Integers beyond 2^53 lose precision here, as they would as JavaScript numbers.
double toDouble(const Json& value) {
    return value.get<double>();
}

// JavaScript's enumeration order: integer-like keys ascending, then the rest as inserted.
std::vector<Json::const_iterator> jsMemberOrder(const Json& object) {
    std::vector<Json::const_iterator> indexed;
    std::vector<Json::const_iterator> named;
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto index = canonicalIndex(it.key());
        // Only canonical integers from 0 to 2^32 − 2 count as array indices in JavaScript; any
        // other key keeps its insertion place.
        if (index && *index >= 0 && *index < 4294967295LL) {
            indexed.push_back(it);
        } else {
            named.push_back(it);
        }
    }
    std::stable_sort(indexed.begin(), indexed.end(), [](const auto& a, const auto& b) {
        return std::strtoll(a.key().c_str(), nullptr, 10) <
               std::strtoll(b.key().c_str(), nullptr, 10);
    });
    indexed.insert(indexed.end(), named.begin(), named.end());
    return indexed;
}

// The replace handler puts U+FFFD in place of invalid UTF-8 rather than throwing. ensure_ascii is
// false, so other non-ASCII text is written as is.
std::string quoted(const std::string& text) {
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Recursion depth stays within kMaxDepth, because parseData refuses deeper text.
void stringifyInto(const Json& value, std::string& out) {
    switch (value.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& it : jsMemberOrder(value)) {
                if (!first) out += ',';
                first = false;
                out += quoted(it.key());
                out += ':';
                stringifyInto(it.value(), out);
            }
            out += '}';
            break;
        }
        case Json::value_t::array: {
            out += '[';
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (i) out += ',';
                stringifyInto(value[i], out);
            }
            out += ']';
            break;
        }
        case Json::value_t::string:
            out += quoted(value.get_ref<const std::string&>());
            break;
        case Json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: {
            double d = toDouble(value);
            // NaN and infinities, which SetNumber can store, print as null, as in JSON.stringify.
            out += std::isfinite(d) ? jsNumberText(d) : "null";
            break;
        }
        // Null and any remaining value types print as null.
        default:
            out += "null";
            break;
    }
}

std::string stringify(const Json& value) {
    std::string out;
    stringifyInto(value, out);
    return out;
}

// The value as JavaScript's String() gives it, except that null comes out empty, as the
// automation layer hands a null value over.
std::string jsText(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object:
            return "[object Object]";
        // Items are joined by commas with no brackets, so [1,[2,3]] gives "1,2,3" and [null,1]
        // gives ",1".
        case Json::value_t::array: {
            std::string out;
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (i) out += ',';
                out += jsText(value[i]);
            }
            return out;
        }
        case Json::value_t::string:
            return value.get<std::string>();
        case Json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return jsNumberText(toDouble(value));
        default:
            return {};
    }
}

// Nesting beyond kMaxDepth, or an object of more than kMaxObjectMembers members: no answer of a
// service has either, and the ordered document would take time growing with the square of the
// members to build.
bool beyondLimits(std::string_view text) {
    // Scans the raw text without parsing. Each colon outside a string at an object level counts as
    // one member of that object.
    std::vector<std::size_t> members;  // per open container; objects count their members
    std::vector<bool> isObject;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The check comes before the push, so 512 nested containers pass and the 513th opening
            // bracket fails.
            if (isObject.size() >= static_cast<std::size_t>(kMaxDepth)) return true;
            isObject.push_back(c == '{');
            members.push_back(0);
        } else if (c == ']' || c == '}') {
            // A stray closing bracket is ignored here and left for the parser to reject.
            if (!isObject.empty()) {
                isObject.pop_back();
                members.pop_back();
            }
        } else if (c == ':' && !isObject.empty() && isObject.back()) {
            if (++members.back() > kMaxObjectMembers) return true;
        }
    }
    return false;
}

std::optional<Json> parseData(std::string_view text) {
    if (beyondLimits(text)) return std::nullopt;
    // Invalid UTF-8 is passed through sanitizeUtf8 first, since nlohmann's parser refuses invalid
    // UTF-8.
    std::string valid = isValidUtf8(text) ? std::string(text) : sanitizeUtf8(text);
    // With exceptions off, a parse failure comes back as a discarded value rather than throwing.
    Json value = Json::parse(valid, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// The value an operation stores: the text itself, or the JSON it holds.
std::optional<Json> valueFor(std::string_view value, bool asExpression) {
    // Plain text is always stored as a JSON string. An expression must parse as JSON, and an empty
    // one becomes {}. On failure nothing is returned, and callers then store nothing.
    if (!asExpression) return Json(sanitizeUtf8(value));
    return parseData(value.empty() ? std::string_view("{}") : value);
}

// An object gets the member by key, even for an index-like key. An array needs a non-negative
// index and is padded with nulls: size 2 and index 4 give nulls at 2 and 3. Other container types
// are left untouched.
void assign(Json& container, const Token& token, Json value) {
    if (container.is_object()) {
        container[token.key] = std::move(value);
    } else if (container.is_array() && token.index && *token.index >= 0) {
        auto index = static_cast<std::size_t>(*token.index);
        // An index at size + kMaxArrayGrowth or beyond is dropped silently.
        if (index >= container.size() + kMaxArrayGrowth) return;
        while (container.size() <= index) container.push_back(nullptr);
        container[index] = std::move(value);
    }
}

// The node a path names, for writing; its parent must exist and be an object or array.
// Returns the parent and the last step, or nothing.
std::optional<std::pair<Json*, Token>> writeTarget(Json& root, std::string_view path) {
    auto tokens = parsePath(path);
    // An empty path has no parent to write into; SetRoot replaces the root instead.
    if (!tokens || tokens->empty()) return std::nullopt;
    Token last = tokens->back();
    tokens->pop_back();
    Json* node = &root;
    for (const Token& token : *tokens) {
        Found from;
        from.state = Found::Node;
        from.node = node;
        Found next = step(from, token);
        // Missing members are not created on the way, so writing "a.b" into {} changes nothing.
        if (next.state != Found::Node) return std::nullopt;
        // The walk ran over root, which the caller holds as non-const.
        node = const_cast<Json*>(next.node);
    }
    if (!node->is_object() && !node->is_array()) return std::nullopt;
    return std::make_pair(node, last);
}

// Null when the path is invalid, missing, or leads to a computed value such as "a.length".
Json* writableNode(Json& root, std::string_view path) {
    Found found = resolve(root, path);
    return found.state == Found::Node ? const_cast<Json*>(found.node) : nullptr;
}

}  // namespace

// to_chars in scientific form without a precision gives the shortest digits that round-trip.
// digits (k of them) and the decimal exponent n then pick the layout used by ECMAScript's
// Number::toString.
std::string jsNumberText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // This also covers −0, which prints "0".
    if (value == 0) return "0";
    if (value < 0) return "-" + jsNumberText(-value);
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string scientific(buffer, result.ptr);
    std::size_t e = scientific.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i) {
        if (scientific[i] != '.') digits += scientific[i];
    }
    int exponent = std::atoi(scientific.c_str() + e + 1);
    int k = static_cast<int>(digits.size());
    int n = exponent + 1;
    // 123 gives "1.23e+02", so digits is "123", k = 3 and n = 3, printed as "123". 100 gives
    // digits "1" with n = 3, printed as "100".
    if (k <= n && n <= 21) return digits + std::string(static_cast<std::size_t>(n - k), '0');
    // 1.5 gives digits "15", k = 2 and n = 1, printed as "1.5".
    if (0 < n && n <= 21)
        return digits.substr(0, static_cast<std::size_t>(n)) + "." +
               digits.substr(static_cast<std::size_t>(n));
    // 0.5 gives "5e-01", so n = 0, printed as "0.5".
    if (-6 < n && n <= 0) return "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    // 1e-7 has n = −6 and 1e21 has n = 22, so they print as "1e-7" and "1e+21".
    std::string sign = n - 1 < 0 ? "-" : "+";
    std::string exp = "e" + sign + std::to_string(std::abs(n - 1));
    if (k == 1) return digits + exp;
    return digits.substr(0, 1) + "." + digits.substr(1) + exp;
}

JsonObject::JsonObject() : m_document(std::make_shared<Json>(Json::object())) {}

// Replaces the contents in place, so every copy sharing the document sees the change.
void JsonObject::Init() {
    *m_document = Json::object();
}

// The document is nulled before parsing, so after a failure it is null. The text "null" also
// returns false.
bool JsonObject::Parse(std::string_view text) {
    *m_document = nullptr;
    std::optional<Json> value = parseData(text);
    if (!value) return false;
    *m_document = std::move(*value);
    return !m_document->is_null();
}

std::string JsonObject::Stringify() const {
    return stringify(*m_document);
}

// Both the value and the target are worked out first, and the document changes only when both
// exist. SetValue("a.b", "x") turns {"a":{}} into {"a":{"b":"x"}}.
void JsonObject::SetValue(std::string_view key, std::string_view value, bool asExpression) {
    std::optional<Json> stored = valueFor(value, asExpression);
    auto target = writeTarget(*m_document, key);
    if (stored && target) assign(*target->first, target->second, std::move(*stored));
}

void JsonObject::SetExpression(std::string_view key, std::string_view expression) {
    SetValue(key, expression, true);
}

void JsonObject::SetNumber(std::string_view key, double number) {
    auto target = writeTarget(*m_document, key);
    if (target) assign(*target->first, target->second, Json(number));
}

// Follows JavaScript's Number(): true gives 1. A string counts only when the whole trimmed text
// parses, so "12abc" and "" give 0. Null, missing values, objects and arrays give 0.
double JsonObject::GetNumber(std::string_view key) const {
    Found found = resolve(*m_document, key);
    const Json* value = found.value();
    if (!value) return 0;
    if (value->is_number()) return toDouble(*value);
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_string()) {
        std::string text = trim(value->get<std::string>());
        if (text.empty()) return 0;
        char* end = nullptr;
        double d = std::strtod(text.c_str(), &end);
        return end && *end == '\0' ? d : 0;
    }
    return 0;
}

std::string JsonObject::GetJson(std::string_view key) const {
    return GetText(key, true);
}

// A missing or erroneous path gives empty text.
std::string JsonObject::GetText(std::string_view path, bool asJson) const {
    Found found = resolve(*m_document, path);
    const Json* value = found.value();
    if (!value) return {};
    return asJson ? stringify(*value) : jsText(*value);
}

// The result owns a separate document holding a deep copy, so changing it leaves this document
// alone. A missing path gives a null document.
JsonObject JsonObject::GetObject(std::string_view path) const {
    JsonObject object;
    Found found = resolve(*m_document, path);
    *object.m_document = found.value() ? *found.value() : Json(nullptr);
    return object;
}

// Strings, scalars and missing values count as 0.
int JsonObject::Count(std::string_view path) const {
    Found found = resolve(*m_document, path);
    const Json* value = found.value();
    if (!value || !(value->is_object() || value->is_array())) return 0;
    return static_cast<int>(value->size());
}

// An empty path pushes onto the root. A missing node at the path is created as an empty array when
// its parent exists. Push("x", "list") turns {} into {"list":["x"]}.
void JsonObject::Push(std::string_view value, std::string_view path, bool asExpression) {
    std::optional<Json> pushed = valueFor(value, asExpression);
    if (!pushed) return;
    Json* target = m_document.get();
    if (!path.empty()) {
        Json* existing = writableNode(*m_document, path);
        if (existing) {
            target = existing;
        } else {
            auto parent = writeTarget(*m_document, path);
            if (!parent) return;
            assign(*parent->first, parent->second, Json::array());
            // The path is resolved again, because assign may have stored nothing, for example for
            // a negative or far-off index.
            target = writableNode(*m_document, path);
            if (!target) return;
        }
    }
    // A non-array target is replaced by an array, and its old value is lost.
    if (!target->is_array()) *target = Json::array();
    target->push_back(std::move(*pushed));
}

// Builds "path[index]". A negative index is undefined in an array, but it names the member "-1" in
// an object.
JsonObject JsonObject::GetItemObject(long long index, std::string_view path) const {
    std::string itemPath = std::string(path) + "[" + std::to_string(index) + "]";
    return GetObject(itemPath);
}

std::string JsonObject::GetItem(long long index, std::string_view path, bool asJson) const {
    std::string itemPath = std::string(path) + "[" + std::to_string(index) + "]";
    return GetText(itemPath, asJson);
}

// Works on the root only. On an object root the index becomes a member named by its digits.
void JsonObject::SetItem(long long index, std::string_view value, bool asExpression) {
    std::optional<Json> stored = valueFor(value, asExpression);
    if (!stored) return;
    assign(*m_document, Token{std::to_string(index), index}, std::move(*stored));
}

// A negative index counts from the end, as the start of JavaScript's splice does. With 3 items, −1
// removes the last item, −5 removes the first, and 3 or more removes nothing.
void JsonObject::RemoveItem(long long index) {
    Json& root = *m_document;
    if (!root.is_array()) return;
    auto size = static_cast<long long>(root.size());
    long long start = index < 0 ? std::max(size + index, 0LL) : std::min(index, size);
    if (start < size) root.erase(root.begin() + static_cast<std::ptrdiff_t>(start));
}

void JsonObject::Delete(std::string_view key) {
    auto target = writeTarget(*m_document, key);
    if (!target) return;
    Json& container = *target->first;
    const Token& last = target->second;
    // An object loses the member. An array keeps its length and later indices, as JavaScript's
    // delete does.
    if (container.is_object()) {
        container.erase(last.key);
    } else if (last.index && *last.index >= 0 &&
               static_cast<std::size_t>(*last.index) < container.size()) {
        container[static_cast<std::size_t>(*last.index)] = nullptr;  // leaves a hole
    }
}

// Null and Object both give an empty object, and Array gives an empty array. Any other kind leaves
// the document as it is.
void JsonObject::Reset(int kind) {
    if (kind == Null || kind == Object) *m_document = Json::object();
    if (kind == Array) *m_document = Json::array();
}

// When the value fails to parse, the document keeps its old value.
bool JsonObject::SetRoot(std::string_view value, bool asExpression) {
    std::optional<Json> stored = valueFor(value, asExpression);
    if (!stored) return false;
    *m_document = std::move(*stored);
    return true;
}

// A null value counts as absent, as does an undefined or erroneous path.
bool JsonObject::Has(std::string_view key) const {
    Found found = resolve(*m_document, key);
    const Json* value = found.value();
    return value && !value->is_null();
}

// Arrays give the indices "0" to "n−1". Scalars and missing paths give no keys. The count returned
// equals the keys filled in.
int JsonObject::Keys(std::vector<std::string>& keys, std::string_view path) const {
    keys.clear();
    Found found = resolve(*m_document, path);
    const Json* value = found.value();
    if (value && value->is_object()) {
        for (const auto& it : jsMemberOrder(*value)) keys.push_back(it.key());
    } else if (value && value->is_array()) {
        for (std::size_t i = 0; i < value->size(); ++i) keys.push_back(std::to_string(i));
    }
    return static_cast<int>(keys.size());
}

std::vector<std::string> JsonObject::MemberTexts(std::string_view path, std::size_t limit) const {
    std::vector<std::string> texts;
    Found found = resolve(*m_document, path);
    const Json* value = found.value();
    if (value && value->is_object()) {
        for (const auto& it : jsMemberOrder(*value)) {
            if (texts.size() >= limit) break;
            texts.push_back(jsText(it.value()));
        }
    } else if (value && value->is_array()) {
        for (const Json& item : *value) {
            if (texts.size() >= limit) break;
            texts.push_back(jsText(item));
        }
    }
    return texts;
}

// An invalid path, or a step from null, gives Other. Undefined and null both give Null.
int JsonObject::TypeOf(std::string_view path) const {
    Found found = resolve(*m_document, path);
    if (found.state == Found::Error) return Other;
    const Json* value = found.value();
    if (!value || value->is_null()) return Null;
    if (value->is_boolean()) return Boolean;
    if (value->is_number()) return Number;
    if (value->is_string()) return String;
    if (value->is_array()) return Array;
    if (value->is_object()) return Object;
    return Other;
}

void JsonObject::Clear() {
    *m_document = Json::object();
}

}  // namespace wf
