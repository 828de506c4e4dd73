#pragma once

#include "store/EventRecords.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace mirelto {

// One direction's headers under a title: "Name:" and the value, selectable,
// in plain character order of the names; "-" when there are none.
class HeaderList : public QWidget {
    Q_OBJECT
public:
    HeaderList(const QString& title, const HeaderMap& headers, QWidget* parent = nullptr);

    void setHeaders(const HeaderMap& headers);
    const HeaderMap& headers() const { return headers_; }
    // The rows' texts as shown: "Name:" and the value.
    QList<QPair<QString, QString>> rows() const;

private:
    HeaderMap headers_;
    QVBoxLayout* rows_;
    QList<QPair<QLabel*, QLabel*>> shown_;
    QLabel* none_;
};

} // namespace mirelto
