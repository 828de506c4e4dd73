/*
 * Builds one scrolling page on top of a CommandsModel: a connection notice, the app buttons, a
 * link field with its history, and a stack holding either a hint or the command list. Clicks and
 * edits go straight to the model, whose signals come back here and make the view read the model
 * again. The constructor creates every widget, then wires the signals, and last runs the refresh
 * methods once by hand, since the signals only report later changes.
 */
#include "panels/views/CommandsView.h"

#include "guide/views/IllustrationView.h"
#include "localisation/L10n.h"
#include "panels/CommandListModel.h"
#include "panels/CommandsModel.h"
#include "panels/views/CommandDelegate.h"
#include "platform/Defaults.h"
#include "ui/Theme.h"
#include "ui/views/GlassField.h"
#include "ui/views/ScrollPage.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// A list as tall as its rows: the page scrolls as a whole, and the rows out
// of sight are not painted.
class FittedList : public QListView {
public:
    using QListView::QListView;

    // Height is rows times the row height plus 2, so a list with no model or no rows asks for 2
    // pixels. The width of 400 is fixed.
    QSize sizeHint() const override
    {
        const int rows = model() ? model()->rowCount() : 0;
        // Worked out from the constant rather than asked of the delegate. If the delegate's real
        // row height changes, this has to change with it, or the list ends too early or leaves a
        // gap below the last row.
        const int row = CommandDelegate::height + 8;
        // A widget cannot be taller than this; the rest scrolls in the list.
        return {400, std::min(rows * row + 2, 16'000'000)};
    }
    // With the minimum equal to the hint, a layout cannot squeeze the list below the height of its
    // rows when the window is short.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// The parent owns the label, but the caller still has to put it into a layout.
ThemedLabel* headline(const QString& text, QWidget* parent)
{
    auto* label = new ThemedLabel(text, ThemedLabel::primary(), [] { return Theme::systemFont(13, QFont::Bold); }, parent);
    return label;
}

} // namespace

CommandsView::CommandsView(AppStore& store, QWidget* parent) : CommandsView(store, Defaults::standard(), parent) { }

CommandsView::CommandsView(AppStore& store, Defaults& defaults, QWidget* parent)
    : QWidget(parent), model_(new CommandsModel(store, defaults, this))
{
    // Content is parented to the widget returned here and laid out on it, not on the view itself.
    QWidget* page = ScrollPage::install(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);

    notice_ = new ThemedLabel(L10n::tr("The app is disconnected, commands will not be delivered.",
                                       "Приложение отключено, команды не дойдут."),
                              [] { return Theme::orange(); }, [] { return Theme::systemFont(12); }, page);
    notice_->setWordWrap(true);
    column->addWidget(notice_);

    column->addWidget(headline(L10n::tr("App", "Приложение"), page));
    auto* app = new QHBoxLayout;
    reload_ = new StyledButton(L10n::tr("Reload", "Перезагрузить"), QString(), GlassButtonStyle{28}, page);
    devMenu_ = new StyledButton(L10n::tr("Dev menu", "Меню разработчика"), QString(), GlassButtonStyle{28}, page);
    app->addWidget(reload_);
    app->addWidget(devMenu_);
    app->addStretch(1);
    column->addLayout(app);

    column->addSpacing(6);
    column->addWidget(headline(L10n::tr("Open link", "Открыть ссылку"), page));
    auto* link = new QHBoxLayout;
    url_ = new GlassField(QStringLiteral("myapp://screen/42"), true, false, page);
    // Filled in before textChanged is connected, so showing the model's address does not send it
    // back through setUrl().
    url_->setText(model_->url());
    open_ = new StyledButton(L10n::tr("Open", "Открыть"), QString(), GlassButtonStyle{28}, page);
    link->addWidget(url_, 1);
    link->addWidget(open_);
    column->addLayout(link);
    // Holds nothing but the history buttons as direct children; historyButtons() finds them by
    // that.
    history_ = new QWidget(page);
    historyColumn_ = new QVBoxLayout(history_);
    historyColumn_->setContentsMargins(0, 0, 0, 0);
    historyColumn_->setSpacing(2);
    column->addWidget(history_);

    column->addSpacing(6);
    column->addWidget(headline(L10n::tr("Your commands", "Свои команды"), page));
    commands_ = new QStackedWidget(page);
    auto* hint = new QWidget(commands_);
    auto* hintColumn = new QVBoxLayout(hint);
    hintColumn->setSpacing(8);
    hintColumn->addWidget(new IllustrationView(QStringLiteral("commands"), 170, std::nullopt, hint), 0, Qt::AlignHCenter);
    auto* none = headline(L10n::tr("No commands yet", "Команд пока нет"), hint);
    none->setAlignment(Qt::AlignHCenter);
    hintColumn->addWidget(none);
    auto* register_ = new ThemedLabel(L10n::tr("Register one in the app: mirelto.command('logout', 'Log out', () => ...)",
                                               "Зарегистрируйте в приложении: mirelto.command('logout', 'Выйти', () => ...)"),
                                      ThemedLabel::secondary(), [] { return Theme::systemFont(12); }, hint);
    register_->setAlignment(Qt::AlignHCenter);
    register_->setWordWrap(true);
    register_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    hintColumn->addWidget(register_);
    hintColumn->addStretch(1);
    // The hint has to be added first: showsEmptyHint() and refreshFocus() take page 0 for the hint
    // and page 1 for the list.
    commands_->addWidget(hint);
    list_ = new FittedList(commands_);
    list_->setModel(model_->commands());
    auto* delegate = new CommandDelegate({false, 260, true}, list_);
    list_->setItemDelegate(delegate);
    // The list may measure one row and use it for all, which matches the single row height
    // FittedList counts with.
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    // Rows are not selected; a command runs through the delegate's runRequested signal instead.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    commands_->addWidget(list_);
    column->addWidget(commands_);
    column->addStretch(1);

    connect(reload_, &QAbstractButton::clicked, model_, &CommandsModel::reload);
    connect(devMenu_, &QAbstractButton::clicked, model_, &CommandsModel::devMenu);
    connect(url_, &QLineEdit::textChanged, model_, &CommandsModel::setUrl);
    connect(url_, &QLineEdit::returnPressed, model_, &CommandsModel::openURL);
    connect(open_, &QAbstractButton::clicked, model_, &CommandsModel::openURL);
    // While the user types, the field already equals the model, and the comparison skips
    // setText(), which would throw the cursor to the end. Only a change made elsewhere is written
    // into the field.
    connect(model_, &CommandsModel::urlChanged, this, [this] {
        if (url_->text() != model_->url())
            url_->setText(model_->url());
        open_->setEnabled(model_->canOpen());
    });
    connect(model_, &CommandsModel::historyChanged, this, &CommandsView::refreshHistory);
    connect(model_, &CommandsModel::focusChanged, this, &CommandsView::refreshFocus);
    connect(delegate, &CommandDelegate::runRequested, this, [this](const QModelIndex& i) { model_->runCommand(i.row()); });
    // Sets the starting state that the urlChanged handler keeps up from here on.
    open_->setEnabled(model_->canOpen());
    refreshHistory();
    refreshFocus();
}

// Looks the buttons up by parent instead of keeping a list of them.
QList<QPushButton*> CommandsView::historyButtons() const
{
    return history_->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
}

bool CommandsView::showsEmptyHint() const
{
    return commands_->currentIndex() == 0;
}

// Replaces all the history buttons. The click that leads here may come from one of them, so the
// old ones are deleted later, not under their own click handler; removeWidget() takes them out of
// the layout right away.
void CommandsView::refreshHistory()
{
    for (QPushButton* old : historyButtons()) {
        historyColumn_->removeWidget(old);
        old->deleteLater();
    }
    const QStringList& links = model_->history();
    for (int i = 0; i < links.size(); ++i) {
        auto* entry = new QPushButton(links[i], history_);
        entry->setFlat(true);
        entry->setCursor(Qt::PointingHandCursor);
        entry->setFont(Theme::monoFont(12));
        entry->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; padding: 2px 0; }")
                                 .arg(Theme::accent().name()));
        // Captures the position, not the link. That holds because every historyChanged makes the
        // buttons again with fresh positions.
        connect(entry, &QAbstractButton::clicked, model_, [this, i] { model_->openHistory(i); });
        historyColumn_->addWidget(entry, 0, Qt::AlignLeft);
    }
}

// Brings the notice and the visible page in line with the model. updateGeometry() tells the
// layouts to ask FittedList for its size again, as its height follows the row count.
void CommandsView::refreshFocus()
{
    notice_->setVisible(model_->disconnected());
    commands_->setCurrentIndex(model_->commands()->rowCount() == 0 ? 0 : 1);
    list_->updateGeometry();
}

} // namespace mirelto
