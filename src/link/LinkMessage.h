#pragma once

#include "json/JSONValue.h"

#include <QByteArray>

#include <optional>

namespace mirelto {

// One app message as the store takes it in: the JSON text it arrived in,
// which the journal keeps (shared, not copied), and its tree, made ahead on
// the link thread for the kinds that need one and otherwise only when first
// asked for. A message made from a tree (a replay, a test) has its text
// written when first asked for. Used on one thread at a time.
class LinkMessage {
public:
    LinkMessage() = default;
    LinkMessage(QByteArray text, std::optional<JSONValue> tree) : text_(std::move(text)), tree_(std::move(tree)) {}
    explicit LinkMessage(JSONValue tree) : tree_(std::move(tree)) {}

    // The compact JSON text.
    const QByteArray& text() const
    {
        if (text_.isNull() && tree_)
            text_ = tree_->toCompactJson();
        return text_;
    }
    // The tree; null when the text is not JSON.
    const JSONValue& tree() const
    {
        if (!tree_) {
            JSONParseResult parsed = JSONValue::parseUtf8(text_);
            tree_ = parsed.value ? std::move(*parsed.value) : JSONValue();
        }
        return *tree_;
    }
    bool hasTree() const { return tree_.has_value(); }

private:
    mutable QByteArray text_;
    mutable std::optional<JSONValue> tree_;
};

} // namespace mirelto
