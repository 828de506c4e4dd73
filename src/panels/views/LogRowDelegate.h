#pragma once

#include "panels/views/MeasuredList.h"

#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <map>
#include <memory>
#include <set>

class QListView;

namespace mirelto {

namespace PanelText {
class Block;
}

// Paints one log line: the time, the level pill, "N" for native lines and
// the message, four lines at most until the row is expanded. A row is
// measured when it first comes into view (`measure`); until then it counts
// as one line of text, so lines that are never seen are never shaped. Its
// laid-out message is kept, for painting, until the row leaves the list or
// the width changes.
class LogRowDelegate : public QStyledItemDelegate, public LazyRows {
    Q_OBJECT
public:
    explicit LogRowDelegate(QListView* view);
    ~LogRowDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    bool isExpanded(qint64 serial) const { return expanded_.count(serial) > 0; }
    void setExpanded(const QModelIndex& index, bool expanded);
    // Forgets rows the list no longer holds.
    void forgetBefore(qint64 serial);
    // How many rows are measured (for tests).
    qsizetype cachedHeights() const { return qsizetype(rows_.size()); }
    // Lays out the row's message now, unless it is laid out for this
    // width already; true when its height differs from what `sizeHint`
    // said before.
    bool measure(const QModelIndex& index) const override;
    // The height of a row not measured yet: one line of text.
    int unmeasuredHeight() const;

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
    // Mirrored in a right-to-left layout.
    Geometry geometry(const QRect& row, bool native, Qt::LayoutDirection direction = Qt::LeftToRight) const;

private:
    int verticalInset() const;
    int timeWidth() const;
    int messageWidth(bool native) const;
    // The part of a message a row lays out, and whether it is all of it.
    static QString shownMessage(const QString& message, bool expanded, bool* cut);

    struct Row {
        int height = 0;
        std::unique_ptr<PanelText::Block> text;
        // The time, shaped once.
        QStaticText time;
    };
    // The pill's text of each level, shaped once: a flood has a handful.
    const QStaticText& levelText(const QString& level) const;
    // The row of a serial, laid out at the current width; null when none.
    const Row* rowOf(qint64 serial) const;
    QListView* view_;
    std::set<qint64> expanded_;
    // Measured rows by serial, all at `rowsWidth_`.
    mutable std::map<qint64, Row> rows_;
    mutable int rowsWidth_ = -1;
    mutable QHash<QString, QStaticText> levels_;
    mutable int timeWidth_ = -1;
    mutable int unmeasuredHeight_ = -1;
    mutable int laidWidth_ = -1;
    mutable int messageWidths_[2] = {0, 0};
};

} // namespace mirelto
