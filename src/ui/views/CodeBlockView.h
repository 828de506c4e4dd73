#pragma once

#include <QStringList>
#include <QWidget>

namespace mirelto {

class CopyButton;

// Read-only code lines in the code block look, one highlighted row per line,
// with a copy button at the top right when asked for; its height follows
// its width.
class CodeBlockView : public QWidget {
    Q_OBJECT
public:
    CodeBlockView(QStringList lines, double size, bool showCopy, QWidget* parent = nullptr);

    QStringList lines() const { return lines_; }
    CopyButton* copyButton() const { return copy_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double textWidth(int width) const;

    QStringList lines_;
    double size_;
    CopyButton* copy_ = nullptr;
};

} // namespace mirelto
