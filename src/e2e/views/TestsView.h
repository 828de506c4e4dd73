#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace mirelto {

class AppStore;
class ElidedLabel;
class GuideCenter;
class NoticeList;
class StyledButton;
class TestCenter;
class TestEditorView;
class TestListView;

// The Tests tool: a toolbar that names the app the tests act on and starts
// and stops recording and runs, the test list, and the editor of the
// selected test or an empty state. Holds nothing of its own: all it shows
// comes from the test centre and the store.
class TestsView : public QWidget {
    Q_OBJECT
public:
    TestsView(AppStore& store, TestCenter& center, QWidget* parent = nullptr);
    TestsView(AppStore& store, TestCenter& center, GuideCenter& guide, QWidget* parent = nullptr);

    TestListView* list() const { return list_; }
    // The editor shown, or none when an empty state is.
    TestEditorView* editor() const;
    // The empty state's title, or empty while an editor is shown.
    QString emptyTitle() const;

    QLabel* deviceIcon() const { return deviceIcon_; }
    // "iphone" or "iphone.slash", as the chip shows now.
    QString deviceSymbol() const { return deviceSymbol_; }
    ElidedLabel* deviceTitle() const { return deviceTitle_; }
    NoticeList* note() const { return note_; }
    StyledButton* recordButton() const { return record_; }
    QWidget* recordingIndicator() const { return indicator_; }
    QLabel* recordingText() const { return recordingText_; }
    StyledButton* cancelButton() const { return cancel_; }
    StyledButton* stopButton() const { return stop_; }
    StyledButton* runAllButton() const { return runAll_; }
    StyledButton* stopRunButton() const { return stopRun_; }

private:
    QWidget* makeToolbar();
    void refreshDevice();
    void refreshToolbar();
    void refreshDetail();

    AppStore& store_;
    TestCenter& center_;
    GuideCenter& guide_;
    TestListView* list_ = nullptr;
    QWidget* detail_ = nullptr;
    QPointer<QWidget> shown_;
    QString shownKey_;

    QLabel* deviceIcon_ = nullptr;
    QString deviceSymbol_;
    ElidedLabel* deviceTitle_ = nullptr;
    NoticeList* note_ = nullptr;
    StyledButton* record_ = nullptr;
    QWidget* indicator_ = nullptr;
    QLabel* recordingText_ = nullptr;
    StyledButton* cancel_ = nullptr;
    StyledButton* stop_ = nullptr;
    StyledButton* runAll_ = nullptr;
    StyledButton* stopRun_ = nullptr;
};

} // namespace mirelto
