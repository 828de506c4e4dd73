#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace mirelto {

// A JSON value that keeps object members in document order and the text of
// every number, for the model generator. Equality is memberwise: numbers by
// their text, objects by their members in order.
class OrderedJSON {
public:
    enum class Kind { Bool, Int, Double, String, Array, Object, Null };
    using Member = std::pair<QString, OrderedJSON>;

    // Deeper documents are refused, so walks of a value recurse at most this far.
    static constexpr int maxDepth = 512;

    OrderedJSON() = default;
    static OrderedJSON boolean(bool b);
    static OrderedJSON integer(QString text);
    static OrderedJSON floating(QString text);
    static OrderedJSON string(QString text);
    static OrderedJSON array(std::vector<OrderedJSON> items);
    static OrderedJSON object(std::vector<Member> members);
    static OrderedJSON null() { return {}; }

    // The document, or none when the text is not valid JSON.
    static std::optional<OrderedJSON> parse(QByteArrayView utf8);
    static std::optional<OrderedJSON> parse(const QString& text);

    Kind kind() const { return kind_; }
    bool boolValue() const { return flag_; }
    // The number's text as written, or the decoded string.
    const QString& text() const { return text_; }
    const std::vector<OrderedJSON>& items() const { return items_; }
    const std::vector<Member>& members() const { return members_; }

    friend bool operator==(const OrderedJSON& a, const OrderedJSON& b);

private:
    Kind kind_ = Kind::Null;
    bool flag_ = false;
    QString text_;
    std::vector<OrderedJSON> items_;
    std::vector<Member> members_;
};

} // namespace mirelto
