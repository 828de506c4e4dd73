#pragma once

#include <QString>

class QAbstractItemModel;
class QListView;
class QWidget;

namespace mirelto {

class CodeBox;
class InsetBox;

// Pieces the developer tools share.
namespace UtilityParts {

// `content` filling an inset box of radius 10.
InsetBox* well(QWidget* content, QWidget* parent);
// A tool's input code box, at least `minimumHeight` high; a paste too large
// to lay out is held whole behind a preview.
CodeBox* input(const QString& placeholder, int minimumHeight, QWidget* parent);
// Result rows of `model` in the code font over the box behind them, each
// padded `rowPadding` above and below and 10 from the left; no selection.
QListView* list(QAbstractItemModel* model, int rowPadding, QWidget* parent);

} // namespace UtilityParts

} // namespace mirelto
