#pragma once

#include <QLayout>

#include <vector>

namespace mirelto {

// A row of controls at their preferred widths that goes on over further
// lines when its width cannot hold them all, so that no control is squeezed
// below the width its text needs. One control may fill the room its line
// leaves, down to a least width; the controls after it stand at the trailing
// end of their line, as they do beside it on one line.
class FlowRow : public QLayout {
    Q_OBJECT
public:
    explicit FlowRow(QWidget* parent = nullptr);
    ~FlowRow() override;

    // Between lines; the spacing between controls is the layout's own.
    void setLineSpacing(int px);
    void addWidget(QWidget* widget);
    // The control that fills its line; `least` is the narrowest it takes.
    void addFill(QWidget* widget, int least);
    // Empty room in place of a filling control.
    void addStretch();

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

    // The lines at a width, each the indexes of its controls, for tests.
    std::vector<std::vector<int>> lines(int width) const;

private:
    struct Entry {
        QLayoutItem* item;
        bool fill = false;
        int least = 0;
    };
    struct Placed {
        int index;
        QRect rect;
    };
    int spacing() const;
    int widthOf(const Entry& e) const;
    // Lays the controls out in `area`; gives the height they take.
    int place(const QRect& area, std::vector<Placed>* out) const;

    std::vector<Entry> entries_;
    int fillAt_ = -1;
    int lineSpacing_ = 6;
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = -1;
};

} // namespace mirelto
