#pragma once

#include <QHash>
#include <QStyledItemDelegate>

#include <set>

class QListView;

namespace mirelto {

// Paints one log line: the time, the level pill, "N" for native lines and
// the message, four lines at most until the row is expanded. Row heights
// are kept per row and width, so a list of thousands of lines is not
// measured again on every append.
class LogRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LogRowDelegate(QListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    bool isExpanded(qint64 serial) const { return expanded_.count(serial) > 0; }
    void setExpanded(const QModelIndex& index, bool expanded);
    // Forgets rows the list no longer holds.
    void forgetBefore(qint64 serial);
    // How many row heights are kept (for tests).
    qsizetype cachedHeights() const { return heights_.size(); }

    static QColor levelColor(const QString& level);
    static QFont font();
    // Lines of a message shown while collapsed, and the most an expanded
    // row lays out of a huge one.
    static constexpr int collapsedLines = 4;
    static constexpr int expandedLineLimit = 2000;
    static constexpr qsizetype expandedCharLimit = 256 * 1024;
    static constexpr int leftInset = 8;
    static constexpr int gap = 8;
    static constexpr int levelColumn = 52;
    static constexpr int pillWidth = 44;

    struct Geometry {
        QRect time;
        QRect pill;
        QRect native;
        QRect message;
    };
    Geometry geometry(const QRect& row, bool native) const;

private:
    int verticalInset() const;
    int timeWidth() const;
    int messageWidth(bool native) const;
    // The part of a message a row lays out, and whether it is all of it.
    static QString shownMessage(const QString& message, bool expanded, bool* cut);

    struct Height {
        int width = -1;
        int height = 0;
    };
    QListView* view_;
    std::set<qint64> expanded_;
    mutable QHash<qint64, Height> heights_;
    mutable int timeWidth_ = -1;
    mutable int laidWidth_ = -1;
    mutable int messageWidths_[2] = {0, 0};
};

} // namespace mirelto
