#pragma once

#include <QDateTime>
#include <QWidget>

#include <vector>

namespace mirelto {

// A live sample of the appearance settings: a miniature request table and
// one line of JSON drawn with the colour roles, the code font, the density
// and the time-stamp format. Redraws on every settings change.
class AppearancePreview : public QWidget {
    Q_OBJECT
public:
    struct Sample {
        QString method;
        QString path;
        int status = 0;
        int durationMs = 0;
    };

    explicit AppearancePreview(QWidget* parent = nullptr);
    AppearancePreview(std::vector<Sample> sample, QWidget* parent = nullptr);

    static const std::vector<Sample>& defaultSample();

    // The row's top and bottom padding for the density setting.
    static double rowPadding();
    // The time shown for row `index` of `count` rows.
    static QDateTime rowTime(const QDateTime& now, int index, int count);
    // The background of row `index`, or a clear colour.
    static QColor rowFill(int index);

    // For tests: draw as if the time were `now` (the current time when not
    // set).
    void setNowForTesting(const QDateTime& now) { fixedNow_ = now; }
    QRectF rowRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double rowHeight() const;
    double jsonHeight() const;

    std::vector<Sample> sample_;
    QDateTime fixedNow_;
};

} // namespace mirelto
