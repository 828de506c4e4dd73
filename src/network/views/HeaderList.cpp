/*
 * Shows a header map as rows of two labels, or a placeholder when the map is empty. The
 * constructor builds the fixed frame and passes the first map to setHeaders, which compares it
 * with the held one and rebuilds the rows only on a change. rows() reads the texts back from the
 * labels in shown_, so that list has to match the rows on screen.
 */
#include "network/views/HeaderList.h"

#include "ui/LineText.h"
#include "ui/Theme.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mirelto {

HeaderList::HeaderList(const QString& title, const HeaderMap& headers, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(
        new ThemedLabel(title, ThemedLabel::primary(), [] { return Theme::systemFont(13, QFont::DemiBold); }, this));
    none_ = new ThemedLabel(QStringLiteral("-"), ThemedLabel::secondary(), [] { return Theme::systemFont(12); }, this);
    column->addWidget(none_);
    rows_ = new QVBoxLayout;
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(4);
    column->addLayout(rows_);
    setHeaders(headers);
}

void HeaderList::setHeaders(const HeaderMap& headers)
{
    // An unchanged map keeps its labels, and with them any text the user has selected. An empty
    // map at construction also returns here, with none_ visible as created.
    if (headers == headers_ && (!shown_.isEmpty() || headers.empty()))
        return;
    headers_ = headers;
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QLayout* row = item->layout()) {
            // takeAt gives up ownership, and deleting a layout does not delete the widgets it
            // placed, so the labels are deleted by hand. row and item are the same object, freed
            // last.
            while (QLayoutItem* cell = row->takeAt(0)) {
                delete cell->widget();
                delete cell;
            }
        }
        delete item;
    }
    shown_.clear();
    none_->setVisible(headers_.empty());
    // The map is ordered by code point: upper-case names before lower-case ones.
    for (const auto& [name, value] : headers_) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* key = new ThemedLabel(LineText::plain(name, 200) + u':', ThemedLabel::secondary(),
                                    [] { return Theme::monoFont(12); }, this);
        key->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Shows at most 65536 UTF-16 units of a value; headers_ still holds all of it.
        auto* text = new ThemedLabel(value.left(64 * 1024), ThemedLabel::primary(), [] { return Theme::monoFont(12); }, this);
        text->setWordWrap(true);
        // QLabel guesses the format by default, and a value that looks like HTML would be rendered
        // instead of shown literally.
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        row->addWidget(key, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        rows_->addLayout(row);
        shown_.append(qMakePair(static_cast<QLabel*>(key), static_cast<QLabel*>(text)));
    }
}

QList<QPair<QString, QString>> HeaderList::rows() const
{
    QList<QPair<QString, QString>> out;
    for (const auto& [key, value] : shown_)
        out.append({key->text(), value->text()});
    return out;
}

} // namespace mirelto
