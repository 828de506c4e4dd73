#pragma once

#include <QStringList>
#include <QWidget>

#include <vector>

class QAbstractButton;

namespace mirelto {

// A strip of tab titles with an underline under the selected one, at the
// leading edge of the full width. An index outside the titles selects none.
class GlassTabs : public QWidget {
    Q_OBJECT
public:
    GlassTabs(const QStringList& items, int selection, QWidget* parent = nullptr);

    int selection() const { return selection_; }
    void setSelection(int index);
    QAbstractButton* button(int index) const;
    const QStringList& items() const { return items_; }
    // New titles for the same tabs (counts, marks); the selection stays.
    void setItems(const QStringList& items);

    // The underline colour: a bright cyan for the default accent.
    static QColor underlineColor();

Q_SIGNALS:
    void selectionChanged(int index);
    void activated(int index);

private:
    void pick(int index);

    QStringList items_;
    int selection_;
    std::vector<QAbstractButton*> buttons_;
};

} // namespace mirelto
