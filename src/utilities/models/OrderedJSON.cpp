/*
 * Builds JSON values that keep the order of object members and the text of numbers. parse() gives
 * the bytes to JSONReader, and OrderedSink supplies the value and container types it works with.
 * Containers gather their children in a vector, and finish() moves these into the completed value.
 * Equality is therefore about how a document is written, not only what it means.
 */
#include "utilities/models/OrderedJSON.h"

#include "utilities/models/JSONReader.h"


namespace mirelto {

OrderedJSON OrderedJSON::boolean(bool b)
{
    OrderedJSON v;
    v.kind_ = Kind::Bool;
    v.flag_ = b;
    return v;
}

// The number stays as text, so an integer too large for a machine type loses no digits.
OrderedJSON OrderedJSON::integer(QString text)
{
    OrderedJSON v;
    v.kind_ = Kind::Int;
    v.text_ = std::move(text);
    return v;
}

OrderedJSON OrderedJSON::floating(QString text)
{
    OrderedJSON v;
    v.kind_ = Kind::Double;
    v.text_ = std::move(text);
    return v;
}

OrderedJSON OrderedJSON::string(QString text)
{
    OrderedJSON v;
    v.kind_ = Kind::String;
    v.text_ = std::move(text);
    return v;
}

OrderedJSON OrderedJSON::array(std::vector<OrderedJSON> items)
{
    OrderedJSON v;
    v.kind_ = Kind::Array;
    v.items_ = std::move(items);
    return v;
}

OrderedJSON OrderedJSON::object(std::vector<Member> members)
{
    OrderedJSON v;
    v.kind_ = Kind::Object;
    v.members_ = std::move(members);
    return v;
}

bool operator==(const OrderedJSON& a, const OrderedJSON& b)
{
    // Kind comes first, so integer 1 and floating 1.0 differ although their numeric values agree.
    if (a.kind_ != b.kind_)
        return false;
    switch (a.kind_) {
    case OrderedJSON::Kind::Null:
        return true;
    case OrderedJSON::Kind::Bool:
        return a.flag_ == b.flag_;
    case OrderedJSON::Kind::Int:
    case OrderedJSON::Kind::Double:
    case OrderedJSON::Kind::String:
        // Numbers compare by spelling: 1.0 and 1.00 are unequal.
        return a.text_ == b.text_;
    case OrderedJSON::Kind::Array:
        return a.items_ == b.items_;
    case OrderedJSON::Kind::Object:
        break;
    }
    // Members compare position by position, so the same keys in another order make a different
    // object.
    return a.members_ == b.members_;
}

namespace {

// What the shared reader builds here: the values themselves.
struct OrderedSink {
    using Value = OrderedJSON;
    static constexpr bool keepsStrings = true;

    Value string(QString s) { return OrderedJSON::string(std::move(s)); }
    Value boolean(bool b) { return OrderedJSON::boolean(b); }
    Value null() { return OrderedJSON::null(); }
    Value number(const char* p, qsizetype n, bool fractional)
    {
        // The length is passed because p points at n characters with no terminator to rely on;
        // Latin-1 suffices as JSON numbers are ASCII.
        QString text = QString::fromLatin1(p, n);
        return fractional ? OrderedJSON::floating(std::move(text)) : OrderedJSON::integer(std::move(text));
    }

    // Each finished container is one allocation of its exact size.
    struct Object {
        std::vector<OrderedJSON::Member> members;
        void clear() { members.clear(); }
        size_t size() const { return members.size(); }
        const QString& key(size_t i) const { return members[i].first; }
        void append(QString k, Value v) { members.emplace_back(std::move(k), std::move(v)); }
        // Only the value changes; the key keeps its original place in the order.
        void replace(size_t i, Value v) { members[i].second = std::move(v); }
        Value finish()
        {
            // Moving into a new vector sized from the range leaves spare capacity behind. clear()
            // then drops the moved-from members but keeps the buffer, so the same Object can be
            // filled again without growing from nothing.
            std::vector<OrderedJSON::Member> exact(std::make_move_iterator(members.begin()),
                                                   std::make_move_iterator(members.end()));
            members.clear();
            return OrderedJSON::object(std::move(exact));
        }
    };
    struct Array {
        std::vector<OrderedJSON> items;
        void clear() { items.clear(); }
        void append(Value v) { items.push_back(std::move(v)); }
        Value finish()
        {
            std::vector<OrderedJSON> exact(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
            items.clear();
            return OrderedJSON::array(std::move(exact));
        }
    };
};

} // namespace

std::optional<OrderedJSON> OrderedJSON::parse(QByteArrayView utf8)
{
    return detail::JSONReader<OrderedSink>(utf8).document();
}

std::optional<OrderedJSON> OrderedJSON::parse(const QString& text)
{
    // The view points into the temporary from toUtf8(), which lives until this full expression
    // ends. That covers the whole parse, but the view must not be stored beyond it.
    return parse(QByteArrayView(text.toUtf8()));
}

} // namespace mirelto
