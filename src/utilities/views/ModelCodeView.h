#pragma once

#include <QPlainTextEdit>

namespace mirelto {

class CodeLineHighlighter;

// Generated model code: selectable, never wrapped, scrolling both ways.
// Code of up to `highlightLimit` lines is coloured line by line; longer code
// is plain, so a huge model opens without stalling the window.
class ModelCodeView : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr qsizetype highlightLimit = 4000;

    explicit ModelCodeView(QWidget* parent = nullptr);

    void setCode(const QString& code);
    const QString& code() const { return code_; }
    bool highlighted() const;

private:
    QString code_;
    CodeLineHighlighter* highlighter_;
};

} // namespace mirelto
