#pragma once

#include "platform/UserNotice.h"

#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace mirelto {

class WrappedText;

// Notices shown whole, one under the other, each text wrapped over as many
// lines as it takes. A notice with a system error behind it offers that
// error under "Details".
class NoticeList : public QWidget {
    Q_OBJECT
public:
    NoticeList(std::function<QFont()> font, QWidget* parent = nullptr);

    void setNotices(const std::vector<UserNotice>& notices);
    // One notice without a detail; an empty text shows none.
    void setText(const QString& text);
    const std::vector<UserNotice>& notices() const { return notices_; }
    // Every text and detail, one per line.
    QString text() const { return UserNotice::joined(notices_); }

    // The parts of the notice at `index`, for tests; none past the end.
    WrappedText* textView(int index) const;
    QAbstractButton* detailsButton(int index) const;
    WrappedText* detailLabel(int index) const;

Q_SIGNALS:
    // A click on the text of a notice (not on its details).
    void textClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Row {
        WrappedText* text = nullptr;
        QAbstractButton* details = nullptr;
        WrappedText* detail = nullptr;
    };
    void restyle();
    void placeInFocusChain();
    QFont detailFont() const;

    std::function<QFont()> font_;
    std::vector<UserNotice> notices_;
    std::vector<Row> rows_;
    QVBoxLayout* column_;
};

} // namespace mirelto
