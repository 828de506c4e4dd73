#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace mirelto {

// The one rename alert of the sidebar, for collections and requests alike:
// a name field, "Cancel" and "Rename". The name is taken exactly as typed.
class ApiRenameDialog : public QDialog {
    Q_OBJECT
public:
    ApiRenameDialog(bool collection, const QString& name, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QPushButton* renameButton() const { return rename_; }
    QPushButton* cancelButton() const { return cancel_; }
    QString text() const;

private:
    QLineEdit* field_;
    QPushButton* rename_;
    QPushButton* cancel_;
};

} // namespace mirelto
