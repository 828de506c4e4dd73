#pragma once

#include "backend/DBModels.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QStackedWidget;

namespace mirelto {

class DBWorkspace;
class GlassField;
class SegmentedPills;
class Spinner;
class StyledButton;
class ThemedLabel;

// The sheet that creates or edits one saved connection on a copy of it:
// kind pills, the kind's fields, a test over a temporary session, and Save
// or Save and connect. Nothing reaches the workspace before a save.
class DBConnectionSheet : public QDialog {
    Q_OBJECT
public:
    DBConnectionSheet(DBWorkspace& workspace, DBConnection connection, QWidget* parent = nullptr);

    const DBConnection& connection() const { return connection_; }
    QString password() const { return password_; }
    // The stored password has been read, or the field was typed into; until
    // then a save leaves the stored one alone.
    bool passwordKnown() const { return passwordKnown_; }
    bool testing() const { return testing_; }
    QString testResult() const { return testResult_; }
    bool testOK() const { return testOK_; }
    QString title() const;

    void pickKind(DBKind kind);
    void test();
    void save();
    void saveAndConnect();

    // The fields by name: name, path, host, port, user, password, database,
    // redisDB.
    GlassField* field(const char* name) const;
    SegmentedPills* kinds() const { return kinds_; }
    QCheckBox* tlsBox() const { return tls_; }
    ThemedLabel* resultLabel() const { return result_; }
    QWidget* networkFields() const { return network_; }
    QWidget* fileFields() const { return file_; }
    StyledButton* testButton() const { return test_; }
    StyledButton* chooseButton() const { return choose_; }
    Spinner* testSpinner() const { return spinner_; }
    // Where the password is kept: the keyring, or this run only.
    ThemedLabel* keyringNote() const { return note_; }

Q_SIGNALS:
    // A test ended and its temporary session was closed.
    void testFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showKind();
    void showTest();
    void setPassword(const QString& text);
    // Fills the password field from the keyring and tells where it is kept.
    void readKeyring();
    std::optional<QString> passwordToUse() const;

    DBWorkspace& workspace_;
    DBConnection connection_;
    QString password_;
    bool passwordKnown_ = false;
    bool keyringRead_ = false;
    bool testing_ = false;
    QString testResult_;
    bool testOK_ = false;
    ThemedLabel* title_;
    SegmentedPills* kinds_;
    QStackedWidget* fields_;
    QWidget* network_;
    QWidget* file_;
    QWidget* redisRow_;
    QWidget* databaseRow_;
    ThemedLabel* note_;
    ThemedLabel* result_;
    StyledButton* test_;
    StyledButton* choose_;
    Spinner* spinner_;
    QCheckBox* tls_;
};

} // namespace mirelto
