#include "api/JSONPathLookup.h"

#include "api/JSONPath.h"

#include <simdjson.h>

namespace mirelto {

namespace {

// The depth JSONValue's parser allows: 512 levels of arrays and objects.
constexpr size_t maxDepth = 512;

bool jsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

struct JSONPathLookup::Tape {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
};

JSONPathLookup::JSONPathLookup(QByteArray utf8) : utf8_(std::move(utf8)) { }

JSONPathLookup::~JSONPathLookup() = default;

bool JSONPathLookup::load()
{
    if (loaded_)
        return tape_ != nullptr;
    loaded_ = true;
    // Only a document that starts, after JSON's own blanks, with "{" or "["
    // is taken; the text rule trims more kinds of white space, so anything
    // else is left to it.
    qsizetype i = 0;
    while (i < utf8_.size() && jsonSpace(utf8_[i]))
        ++i;
    if (i == utf8_.size() || (utf8_[i] != '{' && utf8_[i] != '['))
        return false;
    auto tape = std::make_unique<Tape>();
    if (tape->parser.allocate(size_t(utf8_.size()), maxDepth) != simdjson::SUCCESS)
        return false;
    if (tape->parser.parse(utf8_.constData(), size_t(utf8_.size()), true).get(tape->root) != simdjson::SUCCESS)
        return false;
    tape_ = std::move(tape);
    return true;
}

std::optional<const JSONValue*> JSONPathLookup::find(const QString& path)
{
    if (!load())
        return std::nullopt;
    simdjson::dom::element at = tape_->root;
    for (const QString& segment : JSONPath::segments(path)) {
        if (at.is_array()) {
            const simdjson::dom::array array(at);
            const std::optional<qint64> index = JSONPath::position(segment);
            if (!index || *index < 0 || size_t(*index) >= array.size())
                return nullptr;
            if (array.at(size_t(*index)).get(at) != simdjson::SUCCESS)
                return nullptr;
        } else if (at.is_object()) {
            const QByteArray key = segment.toUtf8();
            const std::string_view wanted(key.constData(), size_t(key.size()));
            bool hit = false;
            simdjson::dom::element next;
            // Of repeated names the last counts, as in the whole tree.
            for (simdjson::dom::key_value_pair field : simdjson::dom::object(at)) {
                if (field.key == wanted) {
                    next = field.value;
                    hit = true;
                }
            }
            if (!hit)
                return nullptr;
            at = next;
        } else {
            return nullptr;
        }
    }
    JSONParseOptions options;
    options.allowScalars = true;
    const std::string text = simdjson::minify(at);
    JSONParseResult value = JSONValue::parseUtf8(QByteArrayView(text.data(), qsizetype(text.size())), options);
    if (!value)
        return std::nullopt;
    found_.push_back(std::move(*value.value));
    return &found_.back();
}

} // namespace mirelto
