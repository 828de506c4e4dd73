#pragma once

#include <QWidget>

class QVariantAnimation;

namespace mirelto {

// Shows one content widget at its own height or unfolds and folds it: the
// box's height eases between none and the content's, and the content keeps
// its full size, cut at the box's bottom edge, so nothing in it squeezes.
class RevealBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int durationMs = 150;

    explicit RevealBox(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // Eases the shown part of the content to all of it or to none, from
    // where it stands; folded() follows the end of a fold.
    void unfold();
    void fold();
    // Part of the content's height shown, 0 to 1, at once.
    void setShown(double shown);
    double shown() const { return shown_; }
    bool animating() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void folded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int contentHeight(int width) const;
    void animateTo(double end);

    QWidget* content_;
    QVariantAnimation* animation_;
    double shown_ = 1;
};

} // namespace mirelto
