#pragma once

#include "api/ApiSidebarLogic.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace mirelto {

// One request of a collection, or the unsaved draft, as the sidebar paints
// it: the method tag, the title cut in its middle, the send-state mark and,
// for the draft, "unsaved", over the selection plate.
namespace ApiRequestRow {

constexpr double height = 28;

struct Look {
    QString method;
    QString title;
    bool draft = false;
    bool indent = false;
    bool selected = false;
    bool hover = false;
    ApiSidebarLogic::Mark mark = ApiSidebarLogic::Mark::none;
    int spinnerStep = 0;
};

struct Parts {
    QRectF tag;
    QRectF title;
    QRectF mark;
    QRectF unsaved;
};

QFont titleFont(bool selected, bool draft);
QFont unsavedFont();
QString unsavedText();
// The macOS system orange of the "unsaved" mark.
QColor unsavedColor();

Parts parts(const QRectF& rect, const Look& look);
void paint(QPainter& painter, const QRectF& rect, const Look& look);

} // namespace ApiRequestRow

} // namespace mirelto
