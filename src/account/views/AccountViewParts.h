#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>

class QLabel;

namespace mirelto {

class ThemedLabel;

// Small pieces the account and share views share.
namespace AccountViewParts {

// A caption in the secondary colour, as text, never as markup.
ThemedLabel* caption(const QString& text, QWidget* parent, bool wrap = false);
// A symbol of `size` points in a colour of the theme, following its changes;
// setSymbol() swaps the symbol.
QLabel* symbolLabel(const QString& symbol, int size, std::function<QColor()> tint, QWidget* parent);
void setSymbol(QLabel* label, const QString& symbol);

// Pages in one column of which only the current one is shown, so that the
// column takes the height of that page (a stacked layout takes the tallest's).
class PageColumn : public QWidget {
public:
    PageColumn(std::initializer_list<QWidget*> pages, QWidget* parent);

    QWidget* current() const { return current_; }
    void setCurrent(QWidget* page);

private:
    QWidget* current_ = nullptr;
};

} // namespace AccountViewParts

} // namespace mirelto
