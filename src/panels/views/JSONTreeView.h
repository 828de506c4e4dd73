#pragma once

#include "panels/JSONTreeModel.h"

#include <QTreeView>

namespace mirelto {

class JSONTreeDelegate;

// The collapsible tree of one JSON value: a root line labelled by its
// creator, every line "label: value" in the code font and the colours of
// its kind, and a menu on every line to copy its value or its key. Pages
// embed it as a pane or a section; it reads nothing but its value and the
// theme.
class JSONTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit JSONTreeView(QWidget* parent = nullptr);
    JSONTreeView(const QString& label, const JSONValue& value, QWidget* parent = nullptr);

    // A new tree: the root open, everything below closed.
    void reset(const QString& label, const JSONValue& value);
    // The same tree with a new value: open lines stay open where their key
    // path still holds an array or object.
    void setValue(const JSONValue& value);
    void setLabel(const QString& label);
    const JSONValue& value() const { return model_->value(); }
    QString label() const { return model_->label(); }
    JSONTreeModel* treeModel() const { return model_; }

    static QString fullText(const JSONValue& value) { return JSONTreeModel::fullText(value); }

    // Copies the value or the key of a line, as the menu does.
    void copyValue(const QModelIndex& index) const;
    void copyKey(const QModelIndex& index) const;
    // The line menu; none for the more line.
    QMenu* menuFor(const QModelIndex& index, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void syncOpen(const QModelIndex& index, bool open);
    void relayoutForWidth();

    JSONTreeModel* model_;
    JSONTreeDelegate* delegate_;
    int laidWidth_ = -1;
};

} // namespace mirelto
