/*
 * Builds the settings page for the MCP server and keeps it in step with McpService. The
 * constructor creates the widgets once, and data then runs in a loop: a control calls a setter on
 * the service, the service's signals call refresh() or refreshHistory(), and those read the
 * service again and rewrite the widgets. The state the page keeps for itself is small: the chosen
 * recipe tab, whether the token is shown, and which copy button currently reads "Copied". Because
 * no signal reports that state, code that changes it has to call the matching refresh method
 * itself. Small painted helper widgets supply the card outlines, the status dot, the faint
 * dividers and the wrapping grid of tool names.
 */
#include "mcp/views/McpSettingsView.h"

#include "localisation/L10n.h"
#include "mcp/McpService.h"
#include "ui/AppearanceSettings.h"
#include "ui/Pretty.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassField.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace mirelto {

namespace {

using namespace GlassPaint;

QPainterPath rounded(const QRectF& r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Read at each paint instead of being stored, so a surface picks up a changed radius setting the
// next time it repaints.
double cardRadius()
{
    return AppearanceSettings::shared().radius();
}

// A surface with the page's fill and hairline outline.
class Surface : public QWidget {
public:
    // The kind decides the fill and the corner radius. The outline is shared by all four kinds.
    enum class Kind { card, recipe, list, chip };
    Surface(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool d = dark();
        QColor fill;
        switch (kind_) {
        case Kind::card: fill = d ? alpha(Theme::fg(), 0.035) : white(0.36); break;
        case Kind::recipe: fill = d ? QColor(0, 0, 0, 64) : white(0.55); break;
        case Kind::list: fill = d ? alpha(Theme::fg(), 0.025) : white(0.35); break;
        case Kind::chip: fill = Qt::transparent; break;
        }
        // Chips keep a fixed radius of 5, while the larger surfaces follow the appearance setting.
        const double radius = kind_ == Kind::chip ? 5 : cardRadius();
        // The pen is 1 wide and centred on the path, so the path is pulled in by half a unit to
        // keep the outline inside the widget. For a width of 100 the path runs from 0.5 to 99.5
        // and the stroke covers exactly 0 to 100.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.fillPath(rounded(r, radius), fill);
        p.setPen(QPen(alpha(Theme::fg(), d ? 0.08 : 0.10), 1));
        p.drawPath(rounded(r, radius));
    }

private:
    Kind kind_;
};

// A 6 by 6 status light. It has no colour of its own until setColor() is called, which the page
// does through refresh() at the end of its constructor.
class Dot : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }
    void setColor(const QColor& c)
    {
        color_ = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(rect());
    }

private:
    QColor color_;
};

// The divider under each call, at 40 % of the usual line.
class FaintDivider : public QWidget {
public:
    explicit FaintDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The factor 0.4 scales the base opacity: 0.07 becomes 0.028 in dark mode and 0.08 becomes
        // 0.032 in light mode.
        p.fillRect(rect(), alpha(Theme::fg(), (dark() ? 0.07 : 0.08) * 0.4));
    }
};

// Lays its chips out in as many columns of at least 110 points as fit.
class ChipGrid : public QWidget {
public:
    explicit ChipGrid(QWidget* parent) : QWidget(parent) {}
    // Chips must already be children of the grid, because resizeEvent() places them in the grid's
    // coordinates and the vector does not own them. Adding a chip does not trigger a new layout,
    // so add them all before the grid is given its size.
    void add(QWidget* chip) { chips_.push_back(chip); }
    QSize sizeHint() const override { return {600, heightFor(600)}; }
    // Makes the enclosing layout ask heightForWidth() for the height, so the grid grows taller
    // when a narrower page leaves room for fewer columns.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return heightFor(w); }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int columns = columnsFor(width());
        // Shares out the width left after the gaps. With a width of 600 and 5 columns the gaps
        // take 4 * 6 = 24, so each cell is 576 / 5 = 115 wide.
        const int cell = (width() - (columns - 1) * gap) / columns;
        for (size_t i = 0; i < chips_.size(); ++i) {
            const int row = int(i) / columns;
            const int column = int(i) % columns;
            const int h = chips_[i]->sizeHint().height();
            // A chip keeps its natural width and is not stretched to fill its cell. The row offset
            // uses the chip's own height, so rows line up only while all chips are equally tall,
            // which their shared font and margins ensure.
            chips_[i]->setGeometry(column * (cell + gap), row * (h + gap), std::min(cell, chips_[i]->sizeHint().width()), h);
        }
    }

private:
    static constexpr int gap = 6;
    // At least 110 points, and never narrower than the widest chip, so no name is cut.
    int columnsFor(int w) const
    {
        int cell = 110;
        for (const QWidget* chip : chips_)
            cell = std::max(cell, chip->sizeHint().width());
        // n columns need n * cell + (n - 1) * gap, so adding one gap to the width turns the test
        // into a plain division. For a width of 600 and cells of 110 this gives 606 / 116 = 5. The
        // lower bound of 1 matters because resizeEvent() and heightFor() both divide by the
        // result.
        return std::max(1, (w + gap) / (cell + gap));
    }
    int heightFor(int w) const
    {
        if (chips_.empty())
            return 0;
        // Integer division rounded up, so a partly filled last row still counts: 13 chips in 5
        // columns give (13 + 4) / 5 = 3 rows.
        const int rows = (int(chips_.size()) + columnsFor(w) - 1) / columnsFor(w);
        // The first chip stands for all of them. This total matches the placement in resizeEvent()
        // only if every chip has the same height, so change both methods together.
        const int h = chips_.front()->sizeHint().height();
        return rows * h + (rows - 1) * gap;
    }
    std::vector<QWidget*> chips_;
};

ThemedLabel* caption(const QString& text, QWidget* parent)
{
    auto* l = new ThemedLabel(text, ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, parent);
    l->setWordWrap(true);
    return l;
}

// The checkbox has no text, because its title is a separate label in the row. The accessible name
// is what tells a screen reader which switch this is.
QCheckBox* switchControl(const QString& name, QWidget* parent)
{
    auto* c = new QCheckBox(parent);
    c->setCursor(Qt::PointingHandCursor);
    c->setAccessibleName(name);
    return c;
}

// The title may be empty. The two copy buttons start that way and get their text from
// refreshCopyButtons().
StyledButton* textButton(const QString& title, QWidget* parent)
{
    auto* b = new StyledButton(title, QString(), GlassButtonStyle {26}, parent);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// One row of the server card: title, subtitle and detail on the left,
// the controls at the trailing edge.
QWidget* settingsRow(const QString& title, const QString& subtitle, QWidget* controls, QWidget* detail, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(10);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new ThemedLabel(title, ThemedLabel::primary(), [] { return Theme::systemFont(13); }, row));
    // Subtitle and detail are both optional: an empty subtitle or a null detail adds no widget, so
    // the row stays compact. The controls pointer is used unconditionally and must not be null.
    if (!subtitle.isEmpty())
        column->addWidget(caption(subtitle, row));
    if (detail)
        column->addWidget(detail);
    // The text column takes all the spare width, which pushes the controls to the trailing edge.
    h->addLayout(column, 1);
    h->addWidget(controls, 0, Qt::AlignVCenter);
    return row;
}

QLabel* header(const QString& title, QWidget* parent)
{
    return new SectionLabel(title, parent);
}

// Accepts only an optional sign and ASCII digits whose value lies in 1024 to 65535. On failure it
// returns false and leaves *port untouched. For example "+8080" yields 8080, while "80", "-5000",
// "8080 " and "70000" are refused.
bool wholePort(const QString& text, int* port)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(text).hasMatch())
        return false;
    bool ok = false;
    // Parsed as 64 bits so that the range check sees the real value and the later narrowing to int
    // cannot lose anything. A digit string too long even for 64 bits is caught through ok.
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < 1024 || v > 65535)
        return false;
    *port = int(v);
    return true;
}

} // namespace

// Lays out the five sections from top to bottom and wires their signals. Many labels are created
// empty, since the two refresh calls at the end fill them. The service is kept by reference and
// must outlive the page.
McpSettingsView::McpSettingsView(McpService& service, QWidget* parent)
    : QWidget(parent), service_(service), schedule_([](int ms, std::function<void()> action) {
          QTimer::singleShot(ms, std::move(action));
      })
{
    setObjectName(QStringLiteral("McpSettingsView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport. With the horizontal scroll bar switched off,
    // this is what lets captions wrap and the tool grid reflow.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);

    // 1. Title.
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(2);
    titleBlock->addWidget(new ThemedLabel(L10n::tr("AI agents (MCP)", "ИИ-агенты (MCP)"), ThemedLabel::primary(),
                                          [] { return Theme::systemFont(20, QFont::DemiBold); }, content));
    titleBlock->addWidget(caption(L10n::tr("Let Claude Code, Codex, Cursor and other agents read logs, traffic, errors "
                                           "and state, and create mock rules.",
                                           "Claude Code, Codex, Cursor и другие агенты смогут читать логи, трафик, "
                                           "ошибки и состояние и создавать правила-заглушки."),
                                  content));
    column->addLayout(titleBlock);

    // 2. Server card.
    auto* card = new Surface(Surface::Kind::card, content);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);

    const QString serverTitle = L10n::tr("MCP server", "MCP-сервер");
    enabled_ = switchControl(serverTitle, card);
    enabled_->setObjectName(QStringLiteral("enabled"));
    // refresh() sets this box with its signals blocked, so the handler answers the user's clicks.
    // The comparison skips the setter when the service already holds the value.
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != service_.enabled())
            service_.setEnabled(on);
    });
    auto* statusLine = new QWidget(card);
    auto* statusRow = new QHBoxLayout(statusLine);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(6);
    auto* dot = new Dot(statusLine);
    // refresh() casts this pointer back to Dot without a check, so nothing but a Dot may be stored
    // here.
    statusDot_ = dot;
    status_ = caption(QString(), statusLine);
    status_->setObjectName(QStringLiteral("status"));
    // The status stays on one line, unlike other captions. refresh() repeats the text in the
    // tooltip so that a long error can still be read.
    status_->setWordWrap(false);
    statusRow->addWidget(dot, 0, Qt::AlignVCenter);
    statusRow->addWidget(status_, 1);
    cardColumn->addWidget(settingsRow(serverTitle, QString(), enabled_, statusLine, card));
    cardColumn->addWidget(new GlassDivider(card));

    port_ = new GlassField(QString(), false, false, card);
    port_->setObjectName(QStringLiteral("port"));
    port_->setFixedWidth(80);
    port_->setAccessibleName(L10n::tr("Port", "Порт"));
    port_->setText(QString::number(service_.port()));
    // The port is applied on Return and not on each keystroke, so half-typed numbers never reach
    // the service.
    connect(port_, &QLineEdit::returnPressed, this, &McpSettingsView::submitPort);
    cardColumn->addWidget(settingsRow(L10n::tr("Port", "Порт"),
                                      L10n::tr("Only this computer can connect (127.0.0.1)",
                                               "Подключиться можно только с этого компьютера (127.0.0.1)"),
                                      port_, nullptr, card));
    cardColumn->addWidget(new GlassDivider(card));

    token_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::monoFont(11); }, card);
    token_->setObjectName(QStringLiteral("token"));
    token_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* tokenControls = new QWidget(card);
    auto* tokenRow = new QHBoxLayout(tokenControls);
    tokenRow->setContentsMargins(0, 0, 0, 0);
    tokenRow->setSpacing(6);
    eye_ = new StyledButton(QString(), Symbols::name("eye"), GlassIconButtonStyle {26, false}, tokenControls);
    eye_->setObjectName(QStringLiteral("eye"));
    eye_->setCursor(Qt::PointingHandCursor);
    eye_->setAccessibleName(L10n::tr("Show token", "Показать токен"));
    // This flag controls more than the token row: shownRecipe() also uses it to decide whether to
    // mask the token inside the command. It is local state with no signal, hence the direct
    // refresh().
    connect(eye_, &StyledButton::clicked, this, [this] {
        showToken_ = !showToken_;
        refresh();
    });
    copyToken_ = textButton(QString(), tokenControls);
    copyToken_->setObjectName(QStringLiteral("copyToken"));
    // Copies the real token from the service, even while the label shows the masked form.
    connect(copyToken_, &StyledButton::clicked, this, [this] { copy(service_.token(), QStringLiteral("token")); });
    regenerate_ = textButton(L10n::tr("Regenerate", "Создать заново"), tokenControls);
    regenerate_->setObjectName(QStringLiteral("regenerate"));
    // Nothing is redrawn here. The page relies on tokenChanged, connected below, to update both
    // the token label and the recipe.
    connect(regenerate_, &StyledButton::clicked, this, [this] { service_.setToken(McpService::randomToken()); });
    tokenRow->addWidget(eye_);
    tokenRow->addWidget(copyToken_);
    tokenRow->addWidget(regenerate_);
    cardColumn->addWidget(settingsRow(L10n::tr("Access token", "Токен доступа"), QString(), tokenControls, token_, card));
    cardColumn->addWidget(new GlassDivider(card));

    const QString redactTitle = L10n::tr("Redact sensitive data", "Скрывать секреты");
    redact_ = switchControl(redactTitle, card);
    redact_->setObjectName(QStringLiteral("redact"));
    connect(redact_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != service_.redact())
            service_.setRedact(on);
    });
    cardColumn->addWidget(settingsRow(redactTitle,
                                      L10n::tr("Masks Authorization, cookies, tokens, passwords and card numbers before "
                                               "an agent sees them",
                                               "Маскирует Authorization, cookie, токены, пароли и номера карт, прежде "
                                               "чем их увидит агент"),
                                      redact_, nullptr, card));
    column->addWidget(card);

    // 3. Connect an agent.
    auto* connectBlock = new QVBoxLayout;
    connectBlock->setSpacing(10);
    connectBlock->addWidget(header(L10n::tr("Connect an agent", "Подключить агента"), content));
    auto* recipeRow = new QHBoxLayout;
    std::vector<SegmentedPills::Item> items;
    // The id of the picked item comes back through selectionChanged as tab_, which is later
    // compared with the command ids. The pills are filled once, so a command added to the service
    // afterwards gets no pill.
    for (const McpSetupCommand& c : service_.setupCommands())
        items.emplace_back(c.id, c.title);
    recipes_ = new SegmentedPills(std::move(items), tab_, content);
    recipes_->setObjectName(QStringLiteral("recipes"));
    recipes_->setFixedWidth(380);
    connect(recipes_, &SegmentedPills::selectionChanged, this, [this](const QVariant& v) {
        tab_ = v.toString();
        refresh();
    });
    copyRecipe_ = textButton(QString(), content);
    copyRecipe_->setObjectName(QStringLiteral("copyRecipe"));
    // Copies the full command text, including a token that the box displays as bullets.
    connect(copyRecipe_, &StyledButton::clicked, this, [this] {
        const std::vector<McpSetupCommand> commands = service_.setupCommands();
        auto it = std::find_if(commands.begin(), commands.end(), [&](const McpSetupCommand& c) { return c.id == tab_; });
        // An unknown tab_ falls back to the first command, as in shownRecipe(). Both places need
        // the service to return at least one command, because front() on an empty vector is
        // undefined.
        copy((it == commands.end() ? commands.front() : *it).text, QStringLiteral("cmd"));
    });
    recipeRow->addWidget(recipes_);
    recipeRow->addStretch(1);
    recipeRow->addWidget(copyRecipe_);
    connectBlock->addLayout(recipeRow);
    auto* box = new Surface(Surface::Kind::recipe, content);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    recipeBox_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::monoFont(12); }, box);
    recipeBox_->setObjectName(QStringLiteral("recipeBox"));
    recipeBox_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Without this the label would guess the format, and a command containing something like a tag
    // could be rendered as rich text instead of being shown literally.
    recipeBox_->setTextFormat(Qt::PlainText);
    recipeBox_->setWordWrap(true);
    boxLayout->addWidget(recipeBox_);
    connectBlock->addWidget(box);
    recipeHint_ = caption(QString(), content);
    recipeHint_->setObjectName(QStringLiteral("recipeHint"));
    connectBlock->addWidget(recipeHint_);
    column->addLayout(connectBlock);

    // 4. Tools.
    auto* toolsBlock = new QVBoxLayout;
    toolsBlock->setSpacing(10);
    toolsBlock->addWidget(header(L10n::tr("Tools", "Инструменты"), content));
    auto* grid = new ChipGrid(content);
    grid->setObjectName(QStringLiteral("tools"));
    for (const QString& name : McpService::toolNames()) {
        // The grid is the parent, as ChipGrid::add() requires.
        auto* chip = new Surface(Surface::Kind::chip, grid);
        auto* l = new QHBoxLayout(chip);
        l->setContentsMargins(8, 3, 8, 3);
        l->addWidget(new ThemedLabel(name, ThemedLabel::secondary(), [] { return Theme::monoFont(11); }, chip));
        grid->add(chip);
    }
    toolsBlock->addWidget(grid);
    column->addLayout(toolsBlock);

    // 5. Call history.
    auto* historyBlock = new QVBoxLayout;
    historyBlock->setSpacing(10);
    auto* historyHead = new QHBoxLayout;
    historyHead->addWidget(header(L10n::tr("Call history", "История вызовов"), content));
    historyHead->addStretch(1);
    clear_ = textButton(L10n::tr("Clear", "Очистить"), content);
    clear_->setObjectName(QStringLiteral("clear"));
    connect(clear_, &StyledButton::clicked, this, [this] { service_.clearHistory(); });
    historyHead->addWidget(clear_);
    historyBlock->addLayout(historyHead);
    emptyHistory_ = caption(L10n::tr("No calls yet. Ask your agent something like “what failed in the last requests?”",
                                     "Вызовов пока нет. Спросите агента, например: «что сломалось в последних запросах?»"),
                            content);
    emptyHistory_->setObjectName(QStringLiteral("emptyHistory"));
    historyBlock->addWidget(emptyHistory_);
    historyList_ = new Surface(Surface::Kind::list, content);
    historyList_->setObjectName(QStringLiteral("history"));
    historyRows_ = new QVBoxLayout(historyList_);
    historyRows_->setContentsMargins(0, 0, 0, 0);
    historyRows_->setSpacing(0);
    historyBlock->addWidget(historyList_);
    column->addLayout(historyBlock);
    column->addStretch(1);

    // All entries of a braced list in a range-for must have one type, so a signal with different
    // parameters cannot join this list and needs its own connect().
    for (auto signal : {&McpService::enabledChanged, &McpService::portChanged, &McpService::tokenChanged,
                        &McpService::redactChanged, &McpService::runningChanged, &McpService::errorChanged})
        connect(&service_, signal, this, &McpSettingsView::refresh);
    // History has its own slot so that a change of port or token does not rebuild every row.
    connect(&service_, &McpService::historyChanged, this, &McpSettingsView::refreshHistory);
    // The dot's colour is read from the theme inside refresh(), so it must be fetched again when
    // the appearance changes. update() repaints the page's own background.
    connect(&AppearanceSettings::shared(), &AppearanceSettings::changed, this, [this] {
        refresh();
        update();
    });
    refresh();
    refreshHistory();
}

// The order of the checks sets the priority. Off wins over everything, then running, so an error
// text appears only when the server is enabled but not running. Enabled, not running and without
// an error reads as starting.
std::pair<QColor, QString> McpSettingsView::statusText() const
{
    if (!service_.enabled())
        return {Theme::secondaryText(), L10n::tr("Off", "Выключен")};
    if (service_.running())
        return {Theme::green(), L10n::tr(L10nText::of("Listening on {1}", service_.url()),
                                         L10nText::of("Слушает {1}", service_.url()))};
    if (service_.error().isEmpty())
        return {Theme::red(), L10n::tr("Starting…", "Запуск…")};
    return {Theme::red(), service_.error()};
}

// Masked form: the first four characters, twenty bullets, the last four. "abcdefghijkl" shows as
// "abcd", the bullets, then "ijkl". The number of bullets is fixed and does not follow the token's
// length.
QString McpSettingsView::shownToken() const
{
    const QString t = service_.token();
    if (showToken_)
        return t;
    return t.left(4) + QString(20, QChar(0x2022)) + t.right(4);
}

// Text for the recipe box, which may differ from what the copy button puts on the clipboard. The
// command is returned unchanged when the token is shown or when the stdio tab is chosen.
QString McpSettingsView::shownRecipe() const
{
    // Kept in a local because chosen refers to an element of it, so the vector has to live until
    // the method returns.
    const std::vector<McpSetupCommand> commands = service_.setupCommands();
    auto it = std::find_if(commands.begin(), commands.end(), [&](const McpSetupCommand& c) { return c.id == tab_; });
    const McpSetupCommand& chosen = it == commands.end() ? commands.front() : *it;
    // The test for an empty token is required: replacing an empty string would insert bullets
    // between all the characters of the command.
    if (showToken_ || chosen.id == u"stdio" || service_.token().isEmpty())
        return chosen.text;
    // replace() edits in place, so it works on a copy. Each occurrence of the token becomes twelve
    // bullets.
    return QString(chosen.text).replace(service_.token(), QString(12, QChar(0x2022)));
}

// Puts the text on the clipboard and marks one button as "Copied" for copyMarkerMs. The key must
// be "token" or "cmd", the two values refreshCopyButtons() looks for.
void McpSettingsView::copy(const QString& text, const QString& key)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
    copied_ = key;
    refreshCopyButtons();
    // The delayed action may run after the page has been destroyed. The guarded pointer is null by
    // then, whereas a captured this would dangle.
    QPointer<McpSettingsView> self(this);
    schedule_(copyMarkerMs, [self, key] {
        // The key is compared so that an older timer does not clear a newer marker of the other
        // button. If the token is copied and then the command, the token's timer finds "cmd" and
        // leaves it alone.
        if (self && self->copied_ == key) {
            self->copied_.clear();
            self->refreshCopyButtons();
        }
    });
}

// Input that wholePort() refuses is discarded and the field returns to the service's current port,
// so typing "80" and pressing Return restores the old number.
void McpSettingsView::submitPort()
{
    int port = 0;
    if (wholePort(port_->text(), &port))
        service_.setPort(port);
    else
        port_->setText(QString::number(service_.port()));
}

// There is a single marker, so at most one of the two buttons reads "Copied". Copying the other
// item moves the marker at once.
void McpSettingsView::refreshCopyButtons()
{
    const QString copy = L10n::tr("Copy", "Копировать");
    const QString copied = L10n::tr("Copied", "Скопировано");
    copyToken_->setText(copied_ == u"token" ? copied : copy);
    copyRecipe_->setText(copied_ == u"cmd" ? copied : copy);
}

// Rewrites the widgets from the service and the local flags, whichever signal caused the call. It
// holds no state of its own and can be called repeatedly.
void McpSettingsView::refresh()
{
    {
        // setChecked() emits toggled when the value changes. Blocking it keeps an update that came
        // from the service from being handled as a user's click, and the braces end the block
        // right after the call.
        const QSignalBlocker block(enabled_);
        enabled_->setChecked(service_.enabled());
    }
    {
        const QSignalBlocker block(redact_);
        redact_->setChecked(service_.redact());
    }
    const auto [color, text] = statusText();
    static_cast<Dot*>(statusDot_)->setColor(color);
    status_->setText(text);
    status_->setToolTip(text);
    token_->setText(shownToken());
    eye_->setIcon(Symbols::name(showToken_ ? "eye.slash" : "eye"));
    recipeBox_->setText(shownRecipe());
    recipeHint_->setText(tab_ == u"stdio"
                             ? L10n::tr("For agents that only start local processes. MirelTo must be running with the "
                                        "MCP server on.",
                                        "Для агентов, которые умеют только запускать локальные процессы. MirelTo "
                                        "должен быть запущен с включённым MCP-сервером.")
                             : L10n::tr("Run once in a terminal. Regenerating the token disconnects agents until you "
                                        "add it again.",
                                        "Выполните один раз в терминале. После смены токена агенты отключатся, пока "
                                        "вы не добавите его снова."));
    refreshCopyButtons();
}

// Rebuilds the whole list instead of patching it, so the rows cannot drift from the service's
// history.
void McpSettingsView::refreshHistory()
{
    // takeAt() hands over the layout item but not its widget, so both are deleted. Deleting only
    // the item would leave the old row as a visible child of historyList_. The loop ends when
    // takeAt() returns null on an empty layout.
    while (QLayoutItem* item = historyRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<McpCall>& history = service_.history();
    clear_->setEnabled(!history.empty());
    // The hint and the list exclude each other: exactly one of them is unhidden, depending on
    // whether there are calls.
    emptyHistory_->setVisible(history.empty());
    historyList_->setVisible(!history.empty());
    // Shows at most historyRows entries, taken from the front of the history in the order the
    // service keeps them.
    const size_t rows = std::min(history.size(), size_t(historyRows));
    for (size_t i = 0; i < rows; ++i) {
        const McpCall& call = history[i];
        auto* row = new QWidget(historyList_);
        row->setObjectName(QStringLiteral("call"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(10, 5, 10, 5);
        h->setSpacing(10);
        auto mono = [] { return Theme::monoFont(11); };
        auto* time = new ThemedLabel(Pretty::formatter(false).format(call.date.toLocalTime()), ThemedLabel::secondary(),
                                     mono, row);
        time->setFixedWidth(92);
        // The tool name turns red when the call failed, which is the row's only sign of failure.
        auto* tool = new ThemedLabel(call.tool, call.ok ? ThemedLabel::primary() : ThemedLabel::ColorRole(Theme::red),
                                     mono, row);
        tool->setObjectName(QStringLiteral("tool"));
        tool->setFixedWidth(120);
        // A call without arguments arrives as "{}" and is shown as a dash.
        const QString argsText = call.args == u"{}" ? QStringLiteral("—") : call.args;
        auto* args = new ThemedLabel(QString(), ThemedLabel::secondary(), mono, row);
        args->setObjectName(QStringLiteral("args"));
        // The label is created empty first, so that its own font can measure the text. Line breaks
        // become spaces to keep the row one line high, and anything wider than 330 is cut with an
        // ellipsis. The tooltip keeps the full text with its line breaks.
        args->setText(args->fontMetrics().elidedText(QString(argsText).replace(u'\n', u' '), Qt::ElideRight, 330));
        args->setToolTip(argsText);
        auto* ms = new ThemedLabel(QString::number(call.ms) + QStringLiteral(" ms"), ThemedLabel::secondary(), mono, row);
        h->addWidget(time);
        h->addWidget(tool);
        h->addWidget(args, 1);
        h->addWidget(ms);
        historyRows_->addWidget(row);
        // The divider goes into the same layout as the row, so the clearing loop above removes it
        // on the next rebuild.
        historyRows_->addWidget(new FaintDivider(historyList_));
    }
}

void McpSettingsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), dark() ? alpha(Theme::fg(), 0.025) : white(0.35));
}

} // namespace mirelto
