#pragma once

#include <QObject>
#include <QPointer>

class QPlainTextEdit;

namespace mirelto {

// A handle through which the owner of a code field inserts text at its
// caret. It only observes the field: once the field is gone it holds nothing
// and insertion does nothing.
class CodeTextController : public QObject {
    Q_OBJECT
public:
    explicit CodeTextController(QObject* parent = nullptr);

    QPlainTextEdit* textView() const { return textView_; }
    void setTextView(QPlainTextEdit* view) { textView_ = view; }

    // Focuses the field and replaces its selection with `text` (at the caret
    // when nothing is selected) as one undoable edit. Returns whether there
    // was a field to insert into.
    bool insert(const QString& text);

private:
    QPointer<QPlainTextEdit> textView_;
};

} // namespace mirelto
