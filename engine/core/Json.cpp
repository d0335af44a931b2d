#include "engine/core/Json.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

using nlohmann::json;

// The library's own document builder, stopped at the first array or object that goes too deep.
class BoundedBuilder : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    BoundedBuilder(json& out, int limit) : json_sax_dom_parser(out, false), maxDepth(limit) {}

    bool start_object(std::size_t length) { return Enter() && json_sax_dom_parser::start_object(length); }
    bool start_array(std::size_t length) { return Enter() && json_sax_dom_parser::start_array(length); }
    bool end_object() {
        --depth;
        return json_sax_dom_parser::end_object();
    }
    bool end_array() {
        --depth;
        return json_sax_dom_parser::end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
        message = ex.what();
        at = position;
        return json_sax_dom_parser::parse_error(position, token, ex);
    }

    bool tooDeep = false;
    std::string message;
    std::size_t at = 0;  // bytes read when the parser gave up

private:
    bool Enter() {
        if (++depth <= maxDepth) return true;
        tooDeep = true;
        return false;
    }
    int maxDepth;
    int depth = 0;
};

std::string LineAndColumn(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    return "line " + std::to_string(std::count(before.begin(), before.end(), '\n') + 1) + ", column " +
           std::to_string(offset - lineStart + 1);
}

// Line and column (from 1) of the first bracket that opens level `level`. The parser read the text
// up to there without a fault, so counting brackets outside strings finds the same one.
std::string PlaceOfLevel(std::string_view text, int level) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth == level) return LineAndColumn(text, i);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return "the end";
}

void AppendText(const std::string& s, std::string& out, size_t limit) {
    // Only the part that can still show; a cut inside a character is written as U+FFFD.
    const size_t room = limit + 1 > out.size() ? limit + 1 - out.size() : 0;
    out += json(s.substr(0, room)).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Stops once more than `limit` bytes are written; as every level writes a bracket first, it never
// goes more than `limit` levels down.
void Append(const json& v, std::string& out, size_t limit) {
    if (out.size() > limit) return;
    if (v.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end() && out.size() <= limit; ++it) {
            if (!first) out += ',';
            first = false;
            AppendText(it.key(), out, limit);
            out += ':';
            Append(it.value(), out, limit);
        }
        out += '}';
    } else if (v.is_array()) {
        out += '[';
        bool first = true;
        for (auto it = v.begin(); it != v.end() && out.size() <= limit; ++it) {
            if (!first) out += ',';
            first = false;
            Append(*it, out, limit);
        }
        out += ']';
    } else if (v.is_string()) {
        AppendText(v.get_ref<const std::string&>(), out, limit);
    } else if (v.is_binary()) {
        out += "<binary>";
    } else if (v.is_number_float() && !std::isfinite(v.get<double>())) {
        // Only a value made in code holds one (the reader refuses 1e400); JSON text would show null.
        out += std::isnan(v.get<double>()) ? "nan" : v.get<double>() > 0 ? "inf" : "-inf";
    } else {
        out += v.dump();
    }
}

}  // namespace

bool ParseJson(std::string_view text, json& out, std::string& error, int maxDepth) {
    out = json();
    BoundedBuilder builder(out, maxDepth);
    if (json::sax_parse(text.begin(), text.end(), &builder) && !builder.is_errored()) return true;
    out = json();
    if (builder.tooDeep) {
        error =
            "nested more than " + std::to_string(maxDepth) + " deep at " + PlaceOfLevel(text, maxDepth + 1);
    } else {
        error = builder.message.empty() ? "syntax error" : builder.message;
        // "[json.exception.parse_error.101] parse error at line 1, column 3: ..." without its tag.
        if (error.rfind("[json.exception.", 0) == 0 && error.find("] ") != std::string::npos)
            error = error.substr(error.find("] ") + 2);
        // A number past a double's range is reported without its place.
        if (error.find(" at line ") == std::string::npos) error += " at " + LineAndColumn(text, builder.at);
        // The parser quotes the whole token it stopped in, however long.
        error = ShownText(error, 200);
    }
    return false;
}

std::string ShownJson(const json& value, size_t limit) {
    std::string s;
    Append(value, s, limit);
    return ShownText(s, limit);
}

std::string ShownText(std::string_view text, size_t limit) {
    if (text.size() <= limit) return std::string(text);
    size_t cut = limit >= 3 ? limit - 3 : 0;
    // Never end inside a character: step back over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

}  // namespace eng
