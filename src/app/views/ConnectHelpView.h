#pragma once

#include "app/ConnectHelp.h"

#include <QScrollArea>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace mirelto {

class AppStore;
class ConnectCard;
class ThemedLabel;

// What the main window shows for apps until one connects: the listening
// port (or, when the link could not listen, the error and what to do), the
// store's secure-connection notice when there is one, and three setup cards
// whose lines can be copied.
class ConnectHelpView : public QScrollArea {
    Q_OBJECT
public:
    using AddressLookup = std::function<std::optional<QString>()>;

    // `address` finds this computer's address for the "Any device" card; it
    // is asked again each time the view is shown.
    explicit ConnectHelpView(AppStore& store, AddressLookup address = {}, QWidget* parent = nullptr);

    ThemedLabel* titleLabel() const { return title_; }
    ThemedLabel* listeningLabel() const { return listening_; }
    ThemedLabel* noticeLabel() const { return notice_; }
    const std::vector<ConnectCard*>& cards() const { return cards_; }

protected:
    struct Texts {
        QString title;
        QString listening;
        int listeningWidth = 460;
        int cardsWidth = 940;
        QString note;
    };
    using CardList = std::function<std::vector<ConnectHelp::Card>()>;

    ConnectHelpView(AppStore& store, Texts texts, CardList cards, QWidget* parent);
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitTexts();
    void build(const Texts& texts);
    void fillCards();
    void showNotice();
    void showListener();

    AppStore& store_;
    CardList cardList_;
    Texts texts_;
    QWidget* body_ = nullptr;
    ThemedLabel* title_ = nullptr;
    ThemedLabel* listening_ = nullptr;
    ThemedLabel* notice_ = nullptr;
    QWidget* noticeRow_ = nullptr;
    QHBoxLayout* cardRow_ = nullptr;
    std::vector<ConnectCard*> cards_;
    std::vector<QStringList> shownLines_;
    std::vector<ThemedLabel*> wrapped_;
};

} // namespace mirelto
