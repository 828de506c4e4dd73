#pragma once

#include "json/JSONValue.h"

#include <QAbstractItemModel>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace mirelto {

// The lines of one JSON value shown as a collapsible tree. Lines exist only
// under open lines, at most `childLimit` per level followed by a "more" line
// that counts the rest, so a value of any size costs only what is open. The
// root line starts open and every nested line closed; a new value keeps the
// lines that were open wherever their key path still holds an array or an
// object, a reset forgets them all.
class JSONTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int childLimit = 500;
    // Characters of a string value handed to a view for its three lines.
    static constexpr qsizetype valueTextLimit = 1200;
    static constexpr int valueTextLines = 3;

    enum class LineKind { boolean, number, string, null, array, object, more };

    enum Role {
        LabelRole = Qt::UserRole + 1,
        // LineKind as int.
        KindRole,
        // The whole text "Copy value" puts on the clipboard.
        FullTextRole,
        OpenRole,
        DepthRole,
    };

    explicit JSONTreeModel(QObject* parent = nullptr);
    JSONTreeModel(const QString& label, const JSONValue& value, QObject* parent = nullptr);
    ~JSONTreeModel() override;

    // A new identity: the root opens again and everything below starts closed.
    void reset(const QString& label, const JSONValue& value);
    // The same identity with a new value.
    void setValue(const JSONValue& value);
    void setLabel(const QString& label);
    const JSONValue& value() const;
    QString label() const;

    // The root line.
    QModelIndex rootIndex() const;
    bool isOpen(const QModelIndex& index) const;
    // Opens (creating the children) or closes (dropping them, so lines below
    // start closed when it opens again) an array or object line.
    void setOpen(const QModelIndex& index, bool open);
    bool canOpen(const QModelIndex& index) const;
    LineKind kind(const QModelIndex& index) const;
    QString lineLabel(const QModelIndex& index) const;
    // The value of a line (null for the more line).
    JSONValue lineValue(const QModelIndex& index) const;
    // How many entries the more line stands for; 0 on other lines.
    qsizetype hiddenCount(const QModelIndex& index) const;
    // Lines that exist, the root included.
    qsizetype lineCount() const;

    // The text of a value as copied: arrays and objects as pretty JSON with
    // sorted keys and "/" written "\/" (their preview when that cannot be
    // written as valid UTF-8), a string bare, anything else its preview.
    static QString fullText(const JSONValue& value);
    // The text shown for a value on its line: its preview, of a long string
    // only as much as three lines can show, ending in "…" when cut.
    static QString valueText(const JSONValue& value);
    static LineKind kindOf(const JSONValue& value);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // A line was opened or closed by the model itself or through setOpen,
    // so that a view can show it so.
    void openChanged(const QModelIndex& index, bool open);

private:
    struct Node;

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(Node* node) const;
    void buildRoot(const QString& label, const JSONValue& value);
    std::vector<std::unique_ptr<Node>> makeChildren(Node* node);
    void populate(Node* node);
    void close(Node* node);
    void update(Node* node, const JSONValue& value);
    void updateArray(Node* node);
    void updateObject(Node* node);
    void syncMore(Node* node, qsizetype shown, qsizetype total);
    void insertChildren(Node* node, qsizetype at, std::vector<std::unique_ptr<Node>> fresh);
    void removeChildren(Node* node, qsizetype first, qsizetype last);
    static std::unique_ptr<Node> makeChild(Node* parent, QString label, JSONValue value);
    static void renumber(Node* node, qsizetype from);
    static qsizetype subtreeLines(const Node& node);

    std::unique_ptr<Node> top_;
    qsizetype lines_ = 0;
};

} // namespace mirelto
