#pragma once

#include "network/BodyDocument.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

namespace mirelto {

class ElidedLabel;
class EmptyNote;
class FindResults;
class JSONTreeView;
class ModelsButton;
class SegmentedPills;
class StyledButton;
class ThemedLabel;

// One HTTP body: a JSON body as a tree or as pretty text, any other as text,
// with a find over the whole body and a copy of the whole display text. The
// parse, the writing and the finds run on a worker thread. A new text keeps
// the chosen view and the query; `reset` starts afresh, as a new body does.
class BodyView : public QWidget {
    Q_OBJECT
public:
    explicit BodyView(const QString& empty, QWidget* parent = nullptr);

    // `utf8`, when given, is the UTF-8 the text was decoded from (a
    // response's bytes), so that JSON is read without encoding it again.
    void setText(const QString& text, const QByteArray& utf8 = {});
    // A new identity: tree view, empty query.
    void reset(const QString& text, const QByteArray& utf8 = {});
    void setEmptyText(const QString& empty);

    // 0 tree, 1 text.
    int mode() const { return mode_; }
    void setMode(int mode);
    QString query() const;
    void setQuery(const QString& query);

    // Whether the last text given is shown (its parse and finds are done)
    // and its whole display text written.
    bool ready() const;
    // Whether the first screen of the last text given is shown.
    bool firstScreenReady() const;
    const BodyDocument* document() const { return worker_->document().get(); }
    // Copies the whole display text, once it is written.
    void copy();

    SegmentedPills* modePicker() const { return modes_; }
    QLineEdit* findField() const { return find_; }
    JSONTreeView* tree() const { return tree_; }
    QPlainTextEdit* textView() const { return text_; }
    FindResults* results() const { return results_; }
    EmptyNote* emptyNote() const { return empty_; }
    QLabel* truncatedNote() const;
    QLabel* kindLabel() const;
    StyledButton* copyButton() const { return copy_; }
    ModelsButton* modelsButton() const { return models_; }
    // The read-only text view of a body in the code font, `margin` around
    // its text; shared by the other views that show a received text.
    static QPlainTextEdit* makeTextView(int margin, QWidget* parent);

    // What the content area shows now.
    QWidget* shown() const;
    // Shown while the first screen of a body is made, in place of the
    // empty note or of another body's content.
    QWidget* loadingPage() const { return loading_; }

Q_SIGNALS:
    void updated();

private:
    void showDocument();
    void completeDocument(bool shownChanged);
    void refresh();
    void awaitText(const QString& text, bool fresh);

    BodyWorker* worker_;
    QString pending_;
    int mode_ = 0;
    bool treeSet_ = false;
    bool textSet_ = false;
    bool copyPending_ = false;
    // A new text is being read; the loading page may stand in for it.
    bool awaiting_ = false;
    QStackedWidget* outer_;
    QWidget* body_;
    QWidget* loading_;
    EmptyNote* empty_;
    SegmentedPills* modes_;
    QLineEdit* find_;
    QStackedWidget* content_;
    JSONTreeView* tree_;
    QPlainTextEdit* text_;
    FindResults* results_;
    ElidedLabel* truncated_;
    ElidedLabel* kind_;
    ModelsButton* models_;
    StyledButton* copy_;
};

} // namespace mirelto
