#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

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

} // namespace AccountViewParts

} // namespace mirelto
