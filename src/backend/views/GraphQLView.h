/*
 * Declares a QWidget that works on two borrowed objects, client_ and api_, and keeps its own state
 * by value in state_. Code outside reads that state through const accessors and changes it through
 * the setters and action methods. The build methods that return a widget supply parts of the page,
 * while the refresh methods take no arguments and return nothing, so they work from what the page
 * already holds. Most child widgets are kept as raw pointers that start out null, and the inline
 * accessors hand them out without a check.
 */
#pragma once

#include "backend/GQLPageRules.h"
#include "backend/views/HeadersPopover.h"

#include <QWidget>

// Pointers need only a declaration, which keeps these widget headers out of every file that
// includes this one. A caller that uses an accessor's result must include the real header itself.
class QAbstractButton;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace mirelto {

// These must be declared inside the namespace; outside it they would name different types and the
// members below would not match.
class ApiClient;
class CodeBox;
class CodeTextController;
class BodyView;
class GQLExplorerModel;
class GQLExplorerView;
class GlassSearchField;
class GlassTabs;
class GraphQLClient;
class MiniTag;
class NoticeList;
class Spinner;
class StyledButton;
class ThemedLabel;

// The GraphQL tool page: endpoint toolbar, schema explorer with field
// insertion, saved and history lists, the query and variables editors and
// the response. Everything lives in the long-lived client; the page's own
// state starts afresh with every page.
class GraphQLView : public QWidget {
    Q_OBJECT
public:
    // Both references are stored, not copied, so the client and the api must outlive the page.
    GraphQLView(GraphQLClient& client, ApiClient& api, QWidget* parent = nullptr);
    ~GraphQLView() override;

    // The page's own state.
    const GQLPageState& state() const { return state_; }
    int leftTab() const { return state_.leftTab; }
    void setLeftTab(int tab);
    bool showHeaders() const { return state_.showHeaders; }
    void setShowHeaders(bool on);
    bool showSave() const { return state_.showSave; }
    // Returns a reference into state_: it follows later edits and dies with the page, so copy the
    // text to keep it.
    const QString& saveName() const { return state_.saveName; }
    const QString& search() const { return state_.search; }
    void setSearch(const QString& text);
    CodeTextController* editor() const { return editor_; }

    // Actions.
    void sendOrCancel();
    void loadSchema();
    void openSaveSheet();
    void saveFromSheet();
    void insert(const QString& text);

    // Parts, for the tests.
    QLineEdit* endpointField() const { return endpoint_; }
    StyledButton* headersButton() const { return headersButton_; }
    // Hands out the base type. The conversion from HeadersPopover needs the complete class, which
    // is why its header is included above instead of a forward declaration.
    QFrame* headersPopover() const { return popover_; }
    QWidget* environmentTag() const { return envTag_; }
    StyledButton* loadButton() const { return loadButton_; }
    StyledButton* sendButton() const { return sendButton_; }
    GlassTabs* tabs() const { return tabs_; }
    GlassSearchField* searchField() const { return searchField_; }
    GQLExplorerView* explorer() const { return explorer_; }
    GQLExplorerModel* explorerModel() const { return model_; }
    // Has no inline body because ThemedLabel is only forward declared here, so the compiler could
    // not turn the field into a QLabel pointer.
    QLabel* schemaMessage() const;
    // What the schema tab shows now: the spinner, the empty note or the explorer.
    QWidget* schemaShown() const;
    Spinner* schemaSpinner() const { return schemaSpinner_; }
    QListWidget* savedList() const { return savedList_; }
    QListWidget* historyList() const { return historyList_; }
    StyledButton* clearHistoryButton() const { return clearHistory_; }
    QWidget* leftShown() const;
    CodeBox* queryBox() const { return queryBox_; }
    CodeBox* variablesBox() const { return variablesBox_; }
    QLineEdit* operationField() const { return operationField_; }
    StyledButton* prettifyButton() const { return prettify_; }
    StyledButton* starButton() const { return star_; }
    QLabel* responseStatus() const { return status_; }
    MiniTag* errorsTag() const { return errorsTag_; }
    QLabel* responseMeta() const { return meta_; }
    // What the response body area shows now.
    QWidget* responseShown() const;
    QLabel* responseError() const { return responseError_; }
    BodyView* bodyView() const { return body_; }
    QWidget* responseEmpty() const { return responseEmpty_; }
    QDialog* saveSheet() const { return sheet_; }
    QLineEdit* saveField() const { return saveField_; }
    NoticeList* noticeList() const { return notice_; }

    // The row texts of the lists, for the tests: saved "name\nquery line",
    // history "status\ntitle\ndate · N ms".
    static QString historyLine(const QString& dateText, double ms);

private:
    QWidget* buildToolbar();
    QWidget* buildLeft();
    QWidget* buildCenter();
    QWidget* buildResponse();
    // Returns nothing, unlike the four above: a dialog is a window of its own, so there is no part
    // to place in the page.
    void buildSheet();
    void refreshEditors();
    void refreshButtons();
    void refreshHeaders();
    void refreshEnvironment();
    void refreshSchema();
    void refreshSaved();
    void refreshHistory();
    void refreshResponse();
    void refreshNotice();
    void refreshLook();

    // Members are initialised in the order declared here, so the initialiser of editor_ may use
    // client_, api_ and state_, but not the other way round.
    GraphQLClient& client_;
    ApiClient& api_;
    GQLPageState state_;
    // The one pointer without a null default; the constructor has to set it before editor() is
    // called.
    CodeTextController* editor_;

    QLineEdit* endpoint_ = nullptr;
    StyledButton* headersButton_ = nullptr;
    // Keeps the full type, so the page can reach showBelow() and the hidden() signal, which the
    // QFrame accessor does not offer.
    HeadersPopover* popover_ = nullptr;
    QWidget* envTag_ = nullptr;
    ThemedLabel* envName_ = nullptr;
    StyledButton* loadButton_ = nullptr;
    Spinner* loadSpinner_ = nullptr;
    StyledButton* sendButton_ = nullptr;
    GlassTabs* tabs_ = nullptr;
    // A stacked widget shows one child at a time and keeps the others alive but hidden, so
    // switching pages does not rebuild them.
    QStackedWidget* leftStack_ = nullptr;
    QStackedWidget* schemaStack_ = nullptr;
    Spinner* schemaSpinner_ = nullptr;
    QWidget* schemaEmpty_ = nullptr;
    QWidget* schemaEmptyNote_ = nullptr;
    ThemedLabel* schemaMessage_ = nullptr;
    QWidget* schemaBrowser_ = nullptr;
    GlassSearchField* searchField_ = nullptr;
    GQLExplorerModel* model_ = nullptr;
    GQLExplorerView* explorer_ = nullptr;
    QStackedWidget* savedStack_ = nullptr;
    QListWidget* savedList_ = nullptr;
    QStackedWidget* historyStack_ = nullptr;
    QWidget* historyHost_ = nullptr;
    QListWidget* historyList_ = nullptr;
    StyledButton* clearHistory_ = nullptr;
    CodeBox* queryBox_ = nullptr;
    CodeBox* variablesBox_ = nullptr;
    QLineEdit* operationField_ = nullptr;
    StyledButton* prettify_ = nullptr;
    StyledButton* star_ = nullptr;
    QLabel* status_ = nullptr;
    MiniTag* errorsTag_ = nullptr;
    QLabel* meta_ = nullptr;
    QStackedWidget* responseStack_ = nullptr;
    Spinner* responseSpinner_ = nullptr;
    QWidget* responseErrorHost_ = nullptr;
    QLabel* responseError_ = nullptr;
    BodyView* body_ = nullptr;
    // Which answer the body view shows, so one answer is laid out once.
    quint64 responseCount_ = 0;
    // Starts equal to responseCount_, both at 0, so a new page has no answer waiting to be laid
    // out.
    quint64 shownResponse_ = 0;
    QWidget* responseEmpty_ = nullptr;
    QDialog* sheet_ = nullptr;
    QLineEdit* saveField_ = nullptr;
    NoticeList* notice_ = nullptr;
};

} // namespace mirelto
