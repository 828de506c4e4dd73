#pragma once

#include <QPointer>
#include <QWidget>

class QListView;
class QMenu;
class QTimer;

namespace mirelto {

class RowMenuList;
class StyledButton;
class TestCenter;
class TestListModel;

// The left side of the tests page: a header with import and new, the draft
// and the saved tests with their latest result, and the line that shows
// where the test files are.
class TestListView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 250;

    explicit TestListView(TestCenter& center, QWidget* parent = nullptr);

    TestListModel* model() const { return model_; }
    QListView* list() const;
    StyledButton* importButton() const { return import_; }
    StyledButton* newButton() const { return new_; }
    QWidget* folderLine() const { return folder_; }

    // The folder as the line shows it: the home folder written "~".
    static QString shownFolder(const QString& path, const QString& home);
    // The menu of a row, as a secondary click opens it.
    QMenu* menuFor(int row, QWidget* parent);
    // The menu's items for a row: texts, "—" for a divider, a disabled item
    // in brackets.
    QStringList menuItems(int row);

private:
    void followRunning();

    TestCenter& center_;
    TestListModel* model_ = nullptr;
    RowMenuList* list_ = nullptr;
    StyledButton* import_ = nullptr;
    StyledButton* new_ = nullptr;
    QWidget* folder_ = nullptr;
    // Turns the running row's spinner; runs only while a test runs.
    QTimer* spin_ = nullptr;
};

} // namespace mirelto
