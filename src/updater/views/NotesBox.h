#pragma once

#include <QWidget>

class QTextBrowser;

namespace mirelto {

// The scrolling box of release notes: the notes as Markdown, or `empty` in
// the secondary colour when there are none.
class NotesBox : public QWidget {
    Q_OBJECT
public:
    // More than this is cut with "…": notes are for reading, not a feed.
    static constexpr qsizetype shownLimit = 200'000;

    NotesBox(const QString& notes, const QString& empty, QWidget* parent = nullptr);

    void setNotes(const QString& notes);
    QString notes() const { return notes_; }
    // What the box shows, as plain text.
    QString shownText() const;
    QTextBrowser* browser() const { return browser_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    QString notes_;
    QString empty_;
    QTextBrowser* browser_;
};

} // namespace mirelto
