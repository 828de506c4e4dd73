#pragma once

#include "ui/views/ThemedLabel.h"

#include <QScrollArea>

namespace mirelto {

// A failure's text in red, selectable, scrolling when long (a server may
// answer with pages of it).
class DBErrorText : public QScrollArea {
    Q_OBJECT
public:
    DBErrorText(ThemedLabel::FontRole font, int padding, QWidget* parent = nullptr);
    ThemedLabel* label() const { return label_; }

private:
    ThemedLabel* label_;
};

} // namespace mirelto
