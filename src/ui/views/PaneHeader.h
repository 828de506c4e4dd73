#pragma once

#include <QWidget>

class QHBoxLayout;

namespace mirelto {

class SectionLabel;

// The header row of a pane: its caption on the left, trailing controls on
// the right.
class PaneHeader : public QWidget {
    Q_OBJECT
public:
    explicit PaneHeader(const QString& title, QWidget* parent = nullptr);
    void addTrailing(QWidget* widget);
    SectionLabel* titleLabel() const { return title_; }

private:
    SectionLabel* title_;
    QHBoxLayout* row_;
};

} // namespace mirelto
