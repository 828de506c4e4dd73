#pragma once

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QPointer>

namespace mirelto {

class RichTextView;

// An info symbol whose tooltip is its help text; a click opens the text in a
// popover above it, with code spans as chips.
class InfoTip : public QAbstractButton {
    Q_OBJECT
public:
    explicit InfoTip(const QString& text, QWidget* parent = nullptr);

    QString helpText() const { return text_; }
    bool shown() const { return shown_; }
    // The open popover, or none.
    QWidget* popover() const { return popover_; }

    // The tooltip form of a help text: every backtick removed.
    static QString tooltipText(const QString& text);

    QSize sizeHint() const override { return {18, 18}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

public Q_SLOTS:
    void setShown(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openPopover();

    QString text_;
    bool shown_ = false;
    QPointer<QWidget> popover_;
    // When the popover last closed: the click on this button that closed it
    // must not open it again.
    QElapsedTimer closed_;
};

} // namespace mirelto
