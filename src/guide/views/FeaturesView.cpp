/*
 * Builds a page of feature cards and paints the small mock-ups on it. The constructor lays
 * everything out once, from top to bottom: the header, a row with the network card beside a two by
 * two grid, a row with the agent card beside two more, then the buttons. Tints and run colours
 * travel as functions that are called while painting, so a repaint picks up the colours of that
 * moment. The helpers that make cards, chips and buttons also record them in the vectors behind
 * the accessors, while Qt parents own the widgets.
 */
#include "guide/views/FeaturesView.h"

#include "guide/Links.h"
#include "guide/views/AboutView.h"
#include "localisation/L10n.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/AppIconView.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"
#include "updater/Updater.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// A run's colour is a function, and this one gives the theme's text colour at the time of
// painting.
QColor plain()
{
    return Theme::text();
}

// The symbol of a card in its tinted, rimmed square.
class CardIcon : public QWidget {
public:
    CardIcon(QString icon, FeatureCard::Tint tint, QWidget* parent)
        : QWidget(parent), icon_(std::move(icon)), tint_(std::move(tint))
    {
        setFixedSize(30, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        using namespace GlassPaint;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Asked once per paint, so that plate, rim and symbol share one tint and differ only in
        // opacity.
        const QColor tint = tint_();
        const QRectF r = QRectF(rect());
        fill(p, r, 9, alpha(tint, 0.13));
        hairline(p, r, 9, alpha(tint, 0.22));
        symbol(p, r, icon_, 13, tint);
    }

private:
    QString icon_;
    FeatureCard::Tint tint_;
};

// The layout is installed on `box`, which then owns it; callers only add rows.
QVBoxLayout* insetRows(QWidget* box)
{
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(5);
    return rows;
}

} // namespace

FeatureChip::FeatureChip(const QString& text, QWidget* parent) : QWidget(parent), text_(text)
{
    // Inside the constructor this resolves to FeatureChip's own sizeHint, which needs text_
    // already set by the initialiser list.
    setFixedSize(sizeHint());
}

QSize FeatureChip::sizeHint() const
{
    // The same font as in paintEvent, or the measured width would not suit the label. The text
    // counts for at most 300: a text 120 wide gives a chip of 148, and one 500 wide stops at 328.
    const QFontMetrics m(Theme::systemFont(11.5, QFont::Medium));
    // A little slack: type on a picture can run wider than the metrics say.
    return {std::min(m.horizontalAdvance(text_), 300) + 28, 24};
}

void FeatureChip::paintEvent(QPaintEvent*)
{
    using namespace GlassPaint;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.fillPath(capsule(r), dark() ? white(0.07) : white(0.70));
    p.setPen(QPen(dark() ? white(0.12) : black(0.10), 1));
    // The pen is one wide and centred on its path, so this second half-point inset keeps the
    // stroke within the filled capsule.
    p.drawPath(capsule(r.adjusted(0.5, 0.5, -0.5, -0.5)));
    p.setFont(Theme::systemFont(11.5, QFont::Medium));
    p.setPen(alpha(Theme::text(), 0.85));
    // The padding takes 20 of the 28 that sizeHint adds and leaves 8 spare. At the 300 limit the
    // label is thus 308 wide, and longer text is elided.
    const QRectF label = QRectF(rect()).adjusted(10, 0, -10, 0);
    p.drawText(label, Qt::AlignCenter,
               BidiText::shown(p.fontMetrics().elidedText(text_, Qt::ElideRight, int(label.width())),
                               p.layoutDirection()));
}

FeatureCard::FeatureCard(const QString& icon, Tint tint, const QString& title, const QString& text, QWidget* extra,
                         QWidget* parent)
    : GlassCard(16, false, parent), title_(title)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    column->addWidget(new CardIcon(icon, std::move(tint), this), 0, Qt::AlignLeft);
    if (extra) {
        column->addSpacing(12);
        // The mock-up may arrive without a parent, as the network column and MiniTerminal do; from
        // here on the card owns it.
        extra->setParent(this);
        column->addWidget(extra);
    }
    // Takes the spare height and so pushes title and text to the foot. Cards stretched to the same
    // height then keep their icons at the top, whatever the length of the text.
    column->addStretch(1);
    column->addWidget(new ThemedLabel(title, ThemedLabel::primary(), [] { return Theme::systemFont(15, QFont::DemiBold); },
                                      this));
    column->addSpacing(4);
    auto* body = new ThemedLabel(text, ThemedLabel::secondary(), [] { return Theme::systemFont(12.5); }, this);
    body->setWordWrap(true);
    column->addWidget(body);
}

RunLine::RunLine(std::vector<Run> runs, QWidget* parent) : QWidget(parent), runs_(std::move(runs))
{
    // Together with the minimum width of 0 from minimumSizeHint this lets a layout squeeze the
    // line below its text width; paintEvent then cuts the text instead of the line widening its
    // card.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString RunLine::plain() const
{
    // Nothing is put between the runs: the spaces that part them belong to the run texts, here and
    // in painting.
    QString out;
    for (const Run& r : runs_)
        out += r.text;
    return out;
}

QSize RunLine::sizeHint() const
{
    const QFontMetrics m(Theme::monoFont(11.5));
    return {m.horizontalAdvance(plain()), m.height()};
}

void RunLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(Theme::monoFont(11.5));
    // Taken after setFont, so it measures the monospaced font. fontMetrics() returns a value,
    // which the const reference keeps alive to the end of the function.
    const QFontMetrics& m = p.fontMetrics();
    // Cut to one line: what does not fit ends in an ellipsis.
    const int room = width();
    int x = 0;
    for (const Run& run : runs_) {
        const int w = m.horizontalAdvance(run.text);
        p.setPen(run.color());
        // With 200 of room and runs 40, 130 and 60 wide, the first two are drawn at 0 and 40. The
        // third would reach 170 + 60 = 230, so it is elided to the 30 that remain and the loop
        // ends. A run that ends exactly at the edge is still drawn whole.
        if (x + w > room) {
            p.drawText(x, m.ascent(),
                       BidiText::shown(m.elidedText(run.text, Qt::ElideRight, room - x), p.layoutDirection()));
            break;
        }
        // The y given to drawText is the baseline, so the ascent places the top of the text at the
        // widget's upper edge.
        p.drawText(x, m.ascent(), BidiText::shown(run.text, p.layoutDirection()));
        x += w;
    }
}

MiniRequests::MiniRequests(QWidget* parent) : InsetBox(10, parent)
{
    // The rows are fixed sample text, outside the translations. Colour sets the parts apart: blue
    // for GET, green for POST and 200, red for 500, and the secondary colour for the timing.
    QVBoxLayout* rows = insetRows(this);
    const auto secondary = [] { return Theme::secondaryText(); };
    rows->addWidget(new RunLine({{"GET ", Theme::blue}, {"/v1/feed?page=2 ", plain}, {"200 ", Theme::green},
                                 {"142 ms", secondary}},
                                this));
    rows->addWidget(new RunLine({{"POST ", Theme::green}, {"/graphql GetProfile ", plain}, {"200", Theme::green}}, this));
    rows->addWidget(new RunLine({{"POST ", Theme::green}, {"/v1/checkout ", plain}, {"500 ", Theme::red},
                                 {"1.20 s", secondary}},
                                this));
}

MiniBars::MiniBars(std::vector<double> values, QWidget* parent) : QWidget(parent), values_(std::move(values))
{
    // paintEvent scales the bars with the same literal 66, so the two have to change together.
    setFixedHeight(66);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MiniBars::paintEvent(QPaintEvent*)
{
    if (values_.empty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double gap = 6;
    const double n = double(values_.size());
    // Twelve bars in a width of 306 leave 306 - 6 * 11 = 240, so each is 20 wide and they start 26
    // apart. The floor of 1 keeps the width positive when the gaps alone fill the widget; the last
    // bars then fall outside it and are clipped.
    const double bar = std::max(1.0, (width() - gap * (n - 1)) / n);
    const QColor accent = Theme::accent();
    for (size_t i = 0; i < values_.size(); ++i) {
        // Values outside 0 to 1 are clamped. Since y grows downwards, the top is 66 - h: 0.75
        // gives a height of 49.5 and a top at 16.5.
        const double h = std::clamp(values_[i], 0.0, 1.0) * 66;
        const QRectF r(double(i) * (bar + gap), 66 - h, bar, h);
        // The gradient spans the bar itself, not the widget, so a short bar fades over the same
        // range as a tall one.
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0, GlassPaint::alpha(accent, 0.95));
        fill.setColorAt(1, GlassPaint::alpha(accent, 0.45));
        // The radius never exceeds half the shorter side: a bar 4 wide gets 2 instead of 3, and a
        // very low one is flattened likewise.
        GlassPaint::fill(p, r, std::min(3.0, std::min(r.width(), r.height()) / 2), fill);
    }
}

MiniTerminal::MiniTerminal(QWidget* parent) : InsetBox(10, parent)
{
    QVBoxLayout* rows = insetRows(this);
    // Only the question is translated; the tool call below it reads the same in both languages.
    rows->addWidget(
        new RunLine({{QStringLiteral("> ") + L10n::tr("why did checkout fail?", "почему упал checkout?"), plain}}, this));
    rows->addWidget(new RunLine({{"mirelto.get_request ", Theme::accent},
                                 {QStringLiteral("POST /v1/checkout → 500 \"database is down\""), plain}},
                                this));
}

QString FeaturesView::shortVersion(const QString& version)
{
    // Short and odd input passes through: "2" stays "2", "2..3" gives "2.3" because empty parts
    // are skipped, and an empty version gives an empty string.
    return version.split(u'.', Qt::SkipEmptyParts).mid(0, 2).join(u'.');
}

FeatureCard* FeaturesView::card(const QString& icon, FeatureCard::Tint tint, const QString& title, const QString& text,
                                QWidget* extra)
{
    auto* c = new FeatureCard(icon, std::move(tint), title, text, extra, this);
    c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Recorded in call order, so the order of the calls in the constructor decides the order that
    // cards() returns.
    cards_.push_back(c);
    return c;
}

QWidget* FeaturesView::header()
{
    auto* w = new QWidget(this);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(18);
    row->addWidget(new AppIconView(64, true, w), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(new ThemedLabel(L10n::tr("Everything MirelTo does", "Все, что умеет MirelTo"),
                                      ThemedLabel::primary(), [] { return Theme::systemFont(32, QFont::Bold); }, w));
    titles->addWidget(new ThemedLabel(L10n::tr("Open source and free. One app for every mobile stack you ship.",
                                               "Открытый и бесплатный. Одно приложение для любого мобильного стека."),
                                      ThemedLabel::secondary(), [] { return Theme::systemFont(14); }, w));
    row->addLayout(titles);
    // Takes the free width, which keeps the titles at the left and the chips at the right.
    row->addStretch(1);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    // Assigned as a whole, so the version chip comes first in chips() and the platforms second.
    chips_ = {new FeatureChip(QStringLiteral("v") + updater_.current(), w),
              new FeatureChip(QStringLiteral("React Native · iOS · Android · KMP"), w)};
    for (FeatureChip* c : chips_)
        chips->addWidget(c);
    row->addLayout(chips);
    return w;
}

FeaturesView::FeaturesView(Updater& updater, QWidget* parent) : QWidget(parent), updater_(updater)
{
    setObjectName(QStringLiteral("featuresView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 40, 28, 22);
    column->setSpacing(16);
    column->addWidget(header());

    const auto accent = [] { return Theme::accent(); };
    // A fixed colour that does not follow the theme, unlike the tints taken from Theme.
    const auto pink = [] { return QColor(0xF4, 0x72, 0xB6); };

    auto* first = new QHBoxLayout;
    first->setSpacing(14);
    // A card takes a single extra widget, so the two mock-ups are wrapped in one. Its layout has
    // no margins of its own, since the card already supplies them.
    auto* network = new QWidget;
    auto* mocks = new QVBoxLayout(network);
    mocks->setContentsMargins(0, 0, 0, 0);
    mocks->setSpacing(14);
    mocks->addWidget(new MiniRequests(network));
    mocks->addWidget(new MiniBars({0.3, 0.55, 0.48, 0.75, 0.38, 0.95, 0.65, 0.8, 0.5, 1.0, 0.7, 0.72}, network));
    first->addWidget(card(Symbols::name("arrow.left.arrow.right"), accent, L10n::tr("Network inspector", "Инспектор сети"),
                          L10n::tr("Every request with bodies, timing and GraphQL operations. Repeat, edit or copy as "
                                   "cURL.",
                                   "Каждый запрос с телами, таймингами и операциями GraphQL. Повторить, изменить или "
                                   "скопировать как cURL."),
                          network),
                     1);
    auto* grid = new QGridLayout;
    grid->setSpacing(14);
    grid->addWidget(card(Symbols::name("globe"), Theme::blue, L10n::tr("HTTPS proxy", "HTTPS-прокси"),
                         L10n::tr("Any app, browser or phone. Root certificate made on this computer.",
                                  "Любое приложение, браузер или телефон. Корневой сертификат создается на этом "
                                  "компьютере.")),
                    0, 0);
    grid->addWidget(card(Symbols::name("slider.horizontal.3"), Theme::orange, L10n::tr("Mocks and breakpoints", "Моки и брейкпоинты"),
                         L10n::tr("Fake responses, add delays, pause and edit requests.",
                                  "Подменные ответы, задержки, пауза и правка запросов.")),
                    0, 1);
    grid->addWidget(card(Symbols::name("square.3.layers.3d"), pink, L10n::tr("Layout inspector", "Инспектор layout"),
                         L10n::tr("React tree with frames, props and styles.",
                                  "Дерево React с рамками, пропсами и стилями.")),
                    1, 0);
    grid->addWidget(card(Symbols::name("curlybraces"), Theme::purple, L10n::tr("State", "Состояние"),
                         L10n::tr("Redux and Zustand with action diff.", "Redux и Zustand с диффом экшенов.")),
                    1, 1);
    // Card and grid both have stretch 1 and so share the width equally, as far as their minimum
    // sizes allow.
    first->addLayout(grid, 1);
    auto* firstRow = new QWidget(this);
    firstRow->setMinimumHeight(384);
    // Cards are created as children of the view; installing the layout moves them to firstRow,
    // those in the nested grid included.
    firstRow->setLayout(first);
    column->addWidget(firstRow);

    auto* second = new QHBoxLayout;
    second->setSpacing(14);
    second->addWidget(card(Symbols::name("terminal"), Theme::teal, L10n::tr("AI agents", "ИИ-агенты"),
                           L10n::tr("Claude Code, Codex and Cursor read your app over MCP.",
                                    "Claude Code, Codex и Cursor читают ваше приложение через MCP."),
                           new MiniTerminal),
                      1);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(14);
    pair->addWidget(card(Symbols::name("speedometer"), Theme::green, L10n::tr("Performance", "Производительность"),
                         L10n::tr("FPS, CPU, memory and renders.", "FPS, CPU, память и рендеры.")));
    pair->addWidget(card(Symbols::name("externaldrive"), Theme::orange, L10n::tr("Storage and databases", "Хранилища и базы"),
                         L10n::tr("AsyncStorage, MMKV, SQLite, cache.", "AsyncStorage, MMKV, SQLite, кэш.")));
    // The nested pair gets the same stretch as the agent card, so its two cards split one half of
    // the row between them.
    second->addLayout(pair, 1);
    auto* secondRow = new QWidget(this);
    secondRow->setMinimumHeight(186);
    secondRow->setLayout(second);
    column->addWidget(secondRow);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto button = [this](const QString& title, const QString& symbol, std::function<void()> action) {
        auto* b = new StyledButton(title, symbol, GlassButtonStyle{30}, this);
        // The view is the connection's context, so an action that captures `this` can no longer
        // run once the view is gone.
        connect(b, &QAbstractButton::clicked, this, std::move(action));
        buttons_.push_back(b);
        return b;
    };
    buttons->addWidget(button(QStringLiteral("GitHub"), Symbols::name("chevron.left.forwardslash.chevron.right"),
                              [] { AboutView::open(Links::github()); }));
    buttons->addWidget(button(L10n::tr("Documentation", "Документация"), Symbols::name("book"), [] { AboutView::open(Links::docs()); }));
    buttons->addStretch(1);
    // The button shows the short version and the header chip the whole one: for 2.3.1 they read
    // "2.3" and "v2.3.1".
    const QString version = shortVersion(updater_.current());
    buttons->addWidget(button(L10n::tr(L10nText::of("What's new in {1}", version), L10nText::of("Что нового в {1}", version)),
                              Symbols::name("sparkles"), [this] { updater_.showCurrentNotes(); }));
    column->addLayout(buttons);
    // Collects spare height below the buttons, so that a taller window does not pull the rows
    // apart.
    column->addStretch(1);
}

} // namespace mirelto
