#pragma once

#include <QWidget>

class QCheckBox;
class QHBoxLayout;

namespace mirelto {

class ThemedLabel;

// One settings row: a title with an optional hint under it on the left, the
// control on the right.
class Row : public QWidget {
    Q_OBJECT
public:
    Row(const QString& title, const QString& hint, QWidget* content, QWidget* parent = nullptr, int spacing = -1);

    // The on/off control of a settings row.
    static QCheckBox* switchControl(QWidget* parent);

    ThemedLabel* titleLabel() const { return title_; }
    // None when the row has no hint.
    ThemedLabel* hintLabel() const { return hint_; }
    QWidget* content() const { return content_; }

private:
    ThemedLabel* title_;
    ThemedLabel* hint_ = nullptr;
    QWidget* content_;
};

} // namespace mirelto
