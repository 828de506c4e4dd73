#pragma once

#include <QDialog>

class QLineEdit;

namespace mirelto {

// The sheet in which a backend tool names what it saves: a title, a name
// field, Cancel (also Escape) and Save (also Return in the field).
class NameSheet : public QDialog {
    Q_OBJECT
public:
    NameSheet(const QString& title, QWidget* parent);

    QLineEdit* field() const { return field_; }

Q_SIGNALS:
    void saveRequested();

private:
    QLineEdit* field_;
};

} // namespace mirelto
