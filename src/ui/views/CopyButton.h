#pragma once

#include <QAbstractButton>

namespace mirelto {

// A small button that puts `text` on the clipboard and shows a green check
// mark for a moment.
class CopyButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CopyButton(const QString& text, QWidget* parent = nullptr);

    QString copyText() const { return text_; }
    void setCopyText(const QString& text) { text_ = text; }
    bool copied() const { return copied_; }

    // How long the check mark stays after a click.
    static constexpr int kRevertMs = 1500;

    QSize sizeHint() const override { return {22, 22}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void copiedChanged(bool copied);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void copy();
    void setCopied(bool copied);

    QString text_;
    bool copied_ = false;
};

} // namespace mirelto
