/*
 * Builds the scrolling appearance page and ties its controls to AppearanceSettings. The
 * constructor creates the sections from top to bottom, then connects the settings' changed signal
 * to refresh and calls it once to fill in the values. Controls write only to the settings; their
 * displayed state comes back through refresh, whether a change began here or elsewhere. Because
 * refresh sets the same controls that write, it blocks their signals while doing so. It also uses
 * nearly every member pointer, so the sections must all exist before it first runs.
 */
#include "ui/views/AppearanceSettingsView.h"

#include "localisation/Capitals.h"
#include "localisation/L10n.h"
#include "ui/AppearanceSettings.h"
#include "ui/Pretty.h"
#include "ui/Theme.h"
#include "ui/views/AppIconThumb.h"
#include "ui/views/AppearancePreview.h"
#include "ui/views/Box.h"
#include "ui/views/ColorWell.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/Row.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/Swatch.h"
#include "ui/views/ThemeCard.h"
#include "ui/views/ThemedLabel.h"
#include "ui/views/TitledButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace mirelto {

namespace {

using namespace GlassPaint;

// The page's own backdrop tint under every section.
class PageCanvas : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), dark() ? alpha(Theme::fg(), 0.025) : white(0.35));
    }
};

class VerticalRule : public QWidget {
public:
    explicit VerticalRule(QWidget* parent) : QWidget(parent) { setFixedSize(1, 18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), alpha(Theme::fg(), dark() ? 0.12 : 0.16));
    }
};

QString presetText(std::uint32_t rgb)
{
    // Padded to six digits in capitals, so 0x00A0FF gives "#00A0FF". The same text is stored when
    // a preset is clicked and compared in refresh, which relies on the capitals.
    return QString::asprintf("#%06X", rgb);
}

// Slider positions: text scale 0.85…1.3 in steps of 0.05, radius 0…14.
int scaleStep(double scale)
{
    // Inverse of the text size slider's formula: 1.0 gives (100 - 85) / 5 = 3 and 1.3 gives 9.
    // Rounding absorbs floating-point error, and a stored scale outside the range lands on the
    // nearest end.
    return std::clamp(int(std::lround((scale * 100 - 85) / 5)), 0, 9);
}

ThemedLabel* monoValueLabel(QWidget* parent)
{
    auto* l = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::monoFont(11); }, parent);
    // A fixed width keeps the slider beside it from shifting as the text grows, for example from
    // "5px" to "14px".
    l->setFixedWidth(44);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QWidget* withValue(QWidget* control, QWidget* value, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(control);
    h->addWidget(value);
    return w;
}

} // namespace

AppearanceSettingsView::AppearanceSettingsView(AppearanceSettings& appearance, int columns, QWidget* parent)
    : QScrollArea(parent), appearance_(appearance)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // A bar that is always present keeps the content width independent of the page's height.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page's tint is translucent, so the viewport must not paint an opaque background beneath
    // it.
    viewport()->setAutoFillBackground(false);
    setAccessibleName(L10n::tr("Appearance", "Внешний вид"));

    page_ = new PageCanvas(this);
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    column->addWidget(buildHeader());
    column->addWidget(section(L10n::tr("Theme", "Тема"), buildThemes(columns)));
    column->addWidget(section(L10n::tr("Accent color", "Акцентный цвет"), buildAccent()));
    column->addWidget(section(L10n::tr("App icon", "Иконка приложения"), buildIcons()));
    preview_ = new AppearancePreview(page_);
    column->addWidget(section(L10n::tr("Preview", "Предпросмотр"), preview_));
    column->addWidget(section(L10n::tr("Layout and text", "Макет и текст"), buildLayoutGroup()));
    column->addWidget(section(L10n::tr("Details", "Детали"), buildDetailsGroup()));
    column->addWidget(section(L10n::tr("Language", "Язык"), buildLanguageGroup()));
    column->addStretch(1);
    setWidget(page_);

    // Connected after the sections are built, since refresh dereferences their controls. The
    // direct call that follows supplies the initial state, including labels created with empty
    // text.
    connect(&appearance_, &AppearanceSettings::changed, this, &AppearanceSettingsView::refresh);
    refresh();
}

QString AppearanceSettingsView::textSizeLabel(double textScale)
{
    // Rounded rather than cut off, because 1.15 * 100 comes out slightly below 115 in floating
    // point and must still read "115%".
    return QString::number(std::lround(textScale * 100)) + QStringLiteral("%");
}

QString AppearanceSettingsView::radiusLabel(double radius)
{
    // Converting a double beyond the integer's range is undefined, so huge values are limited
    // first. The fraction is then dropped toward zero: 7.9 reads "7px".
    const double clamped = std::clamp(radius, -1e9, 1e9);
    return QString::number(static_cast<long long>(std::trunc(clamped))) + QStringLiteral("px");
}

QString AppearanceSettingsView::monoFontEntry(const QString& choice, bool* installed)
{
    // The stored name of the system's own design is a macOS font's; here it
    // is shown as what it is on this machine.
    if (choice == QLatin1String("SF Mono")) {
        // The caller may pass null when it wants only the text, so both paths check before
        // writing. This choice always counts as installed, as it stands for the system's own
        // monospace family.
        if (installed)
            *installed = true;
        const QString family = Theme::systemMonoFamily();
        return L10n::tr(L10nText::of("System monospace ({1})", family), L10nText::of("Системный моноширинный ({1})", family));
    }
    // An empty name from Theme means the font cannot be used on this machine; the entry is still
    // listed, with a note after it.
    const bool ok = !Theme::fontName(choice).isEmpty();
    if (installed)
        *installed = ok;
    if (ok)
        return choice;
    return choice + QStringLiteral(" — ") + L10n::tr("not installed", "не установлен");
}

QLabel* AppearanceSettingsView::hexLabel() const
{
    return hex_;
}

QLabel* AppearanceSettingsView::textScaleValue() const
{
    return textScaleValue_;
}

QLabel* AppearanceSettingsView::radiusValue() const
{
    return radiusValue_;
}

QLabel* AppearanceSettingsView::timeFormatHint() const
{
    return timeRow_->hintLabel();
}

QWidget* AppearanceSettingsView::section(const QString& title, QWidget* content)
{
    auto* w = new QWidget(page_);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto* caption = new ThemedLabel(Capitals::of(title), ThemedLabel::secondary(), [] {
        QFont f = Theme::systemFont(11, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        return f;
    }, w);
    // The visible caption is capitalised; assistive tools get the title as written.
    caption->setAccessibleName(title);
    v->addWidget(caption);
    // Content arrives with the page as its parent and is moved under the section's own widget,
    // which then owns it.
    content->setParent(w);
    v->addWidget(content);
    return w;
}

QWidget* AppearanceSettingsView::buildHeader()
{
    auto* w = new QWidget(page_);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new ThemedLabel(L10n::tr("Appearance", "Внешний вид"), ThemedLabel::primary(),
                                     [] { return Theme::systemFont(20, QFont::DemiBold); }, w));
    texts->addWidget(new ThemedLabel(L10n::tr("Every change applies instantly.", "Все изменения применяются сразу."),
                                     ThemedLabel::secondary(), [] { return Theme::systemFont(10); }, w));
    h->addLayout(texts);
    h->addStretch(1);
    // Reset only changes the settings; the controls on the page follow through refresh.
    reset_ = TitledButtons::button(L10n::tr("Reset", "Сбросить"), QStringLiteral("arrow.counterclockwise"),
                                   ButtonRole::none, [this] { appearance_.reset(); }, w);
    h->addWidget(reset_);
    return w;
}

QWidget* AppearanceSettingsView::buildThemes(int columns)
{
    auto* w = new QWidget(page_);
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // The count is used as a divisor below, so zero or a negative number becomes a single column.
    columns = std::max(1, columns);
    std::vector<ThemeCard*> cards;
    // The system card comes first and shows two palettes, since the system may be dark or light.
    // If either id were absent, find would supply the first built-in palette instead.
    cards.push_back(new ThemeCard(appearance_, QStringLiteral("system"), L10n::tr("System", "Системная"),
                                  {ThemePalette::find(QStringLiteral("midnight")),
                                   ThemePalette::find(QStringLiteral("daylight"))},
                                  w));
    for (const ThemePalette& p : ThemePalette::all())
        cards.push_back(new ThemeCard(appearance_, p.id, p.name, {p}, w));
    // Fills row by row: with three columns, card 4 goes to row 1, column 1.
    for (int i = 0; i < int(cards.size()); ++i)
        grid->addWidget(cards[i], i / columns, i % columns);
    // Equal stretch gives the cards equal widths, even when the last row is not full.
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    cards_ = std::move(cards);
    return w;
}

QWidget* AppearanceSettingsView::buildAccent()
{
    auto* w = new QWidget(page_);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    // Swatches carry room for their rings, which stands for the gap.
    h->setSpacing(0);
    defaultSwatch_ = new Swatch(
        [](const QRectF& r) {
            // Looked up inside the callback rather than captured, so the swatch shows the current
            // theme's colours each time the brush is requested.
            const ThemePalette& p = Theme::settings().palette();
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, Theme::rgb(p.accent));
            // Repeating each colour at a third and two thirds keeps both ends solid and limits the
            // blend to the middle third.
            g.setColorAt(1.0 / 3, Theme::rgb(p.accent));
            g.setColorAt(2.0 / 3, Theme::rgb(p.surface));
            g.setColorAt(1, Theme::rgb(p.surface));
            return QBrush(g);
        },
        false, w);
    const QString themeDefault = L10n::tr("Theme default", "Цвет темы");
    defaultSwatch_->setToolTip(themeDefault);
    defaultSwatch_->setAccessibleName(themeDefault);
    // An empty accent means the theme's own colour; refresh marks this swatch by the same test.
    connect(defaultSwatch_, &QAbstractButton::clicked, this, [this] { appearance_.setAccent(QString()); });
    h->addWidget(defaultSwatch_);
    h->addSpacing(4);
    h->addWidget(new VerticalRule(w));
    h->addSpacing(4);
    // Swatches are added in the order of accents(), and refresh pairs them by index, so a preset
    // must not be skipped or reordered here.
    for (std::uint32_t rgb : AppearanceSettings::accents()) {
        const QString text = presetText(rgb);
        auto* s = new Swatch([rgb](const QRectF&) { return QBrush(Theme::rgb(rgb)); }, false, w);
        s->setToolTip(text);
        s->setAccessibleName(text);
        // The text is captured by value because the handler outlives this loop pass.
        connect(s, &QAbstractButton::clicked, this, [this, text] { appearance_.setAccent(text); });
        presets_.push_back(s);
        h->addWidget(s);
    }
    h->addSpacing(4);
    well_ = new ColorWell(w);
    well_->setAccessibleName(L10n::tr("Accent color", "Акцентный цвет"));
    connect(well_, &ColorWell::colorPicked, this, &AppearanceSettingsView::pickColor);
    h->addWidget(well_);
    h->addSpacing(8);
    // Created empty; refresh fills in the colour in effect.
    hex_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::monoFont(11); }, w);
    h->addWidget(hex_);
    h->addStretch(1);
    return w;
}

QWidget* AppearanceSettingsView::buildIcons()
{
    auto* w = new QWidget(page_);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto* gridHost = new QWidget(w);
    auto* grid = new QGridLayout(gridHost);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    int i = 0;
    for (const AppIconChoice& choice : AppIconChoice::all()) {
        auto* t = new AppIconThumb(choice, appearance_.appIcon() == choice.id, gridHost);
        // The click only stores the id. The thumb does not check itself, so its selection moves
        // when refresh compares the ids.
        connect(t, &QAbstractButton::clicked, this, [this, id = choice.id] { appearance_.setAppIcon(id); });
        thumbs_.push_back(t);
        // Six to a row: the icon at index 7 goes to row 1, column 1.
        grid->addWidget(t, i / 6, i % 6);
        ++i;
    }
    // All six columns get the same stretch even if there are fewer icons, so a short row keeps its
    // thumbs at the usual width instead of spreading them out.
    for (int c = 0; c < 6; ++c)
        grid->setColumnStretch(c, 1);
    v->addWidget(gridHost);
    auto* hint = new ThemedLabel(L10n::tr("Changes the application icon while MirelTo is running.",
                                          "Меняет иконку приложения, пока MirelTo запущен."),
                                 ThemedLabel::secondary(), [] { return Theme::systemFont(10); }, w);
    hint->setWordWrap(true);
    v->addWidget(hint);
    return w;
}

QWidget* AppearanceSettingsView::buildLayoutGroup()
{
    auto* box = new mirelto::Box(page_);

    std::vector<SegmentedPills::Item> densities;
    // Matched by position with DensityText::all(), so the order and number of entries must agree;
    // a further density needs its names added here, or the loop would read past the end.
    const QString names[][2] = {{"Compact", "Плотно"}, {"Regular", "Обычно"}, {"Roomy", "Просторно"}};
    int i = 0;
    for (Density d : DensityText::all()) {
        densities.emplace_back(DensityText::raw(d), L10n::tr(names[i][0], names[i][1]));
        ++i;
    }
    density_ = new SegmentedPills(std::move(densities), DensityText::raw(appearance_.density()), box);
    density_->setDesignWidth(250);
    connect(density_, &SegmentedPills::activated, this, [this](const QVariant& v) {
        // Text that names no density yields nothing and leaves the setting as it is.
        if (auto d = DensityText::fromRaw(v.toString()))
            appearance_.setDensity(*d);
    });
    box->addRow(new Row(L10n::tr("Density", "Плотность"),
                        L10n::tr("Row height in tables and logs", "Высота строк в таблицах и логах"), density_, box, 12),
                true);

    textScale_ = new QSlider(Qt::Horizontal, box);
    // Ten whole steps stand for the scales, since a slider holds only integers; scaleStep and the
    // handler below convert between the two.
    textScale_->setRange(0, 9);
    textScale_->setSingleStep(1);
    textScale_->setPageStep(1);
    textScale_->setFixedWidth(180);
    textScaleValue_ = monoValueLabel(box);
    // Step 0 stores 0.85, step 3 stores 1.0 and step 9 stores 1.3. Dividing whole hundredths by
    // 100 avoids the error that repeated additions of 0.05 would build up.
    connect(textScale_, &QSlider::valueChanged, this,
            [this](int step) { appearance_.setTextScale((85 + 5 * step) / 100.0); });
    const QString textSize = L10n::tr("Text size", "Размер текста");
    textScale_->setAccessibleName(textSize);
    box->addRow(new Row(textSize, L10n::tr("Scales text across the app", "Масштабирует текст во всём приложении"),
                        withValue(textScale_, textScaleValue_, box), box, 12),
                true);

    radius_ = new QSlider(Qt::Horizontal, box);
    radius_->setRange(0, 14);
    radius_->setSingleStep(1);
    radius_->setPageStep(1);
    radius_->setFixedWidth(180);
    radiusValue_ = monoValueLabel(box);
    // The slider's range is already in pixels, so its value is stored without conversion.
    connect(radius_, &QSlider::valueChanged, this, [this](int r) { appearance_.setRadius(r); });
    const QString cornerRadius = L10n::tr("Corner radius", "Скругление углов");
    radius_->setAccessibleName(cornerRadius);
    box->addRow(new Row(cornerRadius, L10n::tr("From sharp to soft", "От острых до мягких"),
                        withValue(radius_, radiusValue_, box), box, 12),
                true);

    monoFont_ = new QComboBox(box);
    monoFont_->setFixedWidth(240);
    for (const QString& choice : AppearanceSettings::monoFonts()) {
        bool installed = false;
        // The visible text may be translated or carry a note, so the plain choice is kept as item
        // data; saving and finding the entry both use that.
        monoFont_->addItem(monoFontEntry(choice, &installed), choice);
        // Only the colour changes: a missing font can still be chosen. The entry just added is the
        // last one, hence count() - 1.
        if (!installed)
            monoFont_->setItemData(monoFont_->count() - 1, Theme::secondaryText(), Qt::ForegroundRole);
    }
    // Unlike currentIndexChanged, activated is emitted only when the user picks an entry, not when
    // code sets the index.
    connect(monoFont_, &QComboBox::activated, this,
            [this](int index) { appearance_.setMonoFont(monoFont_->itemData(index).toString()); });
    box->addRow(new Row(L10n::tr("Code font", "Моноширинный шрифт"),
                        L10n::tr("Fonts that are not installed are dimmed", "Неустановленные шрифты приглушены"),
                        monoFont_, box, 12),
                true);
    return box;
}

QWidget* AppearanceSettingsView::buildDetailsGroup()
{
    auto* box = new mirelto::Box(page_);
    // The item values are the booleans themselves, so the handler can store the chosen value
    // directly and refresh can select by the setting.
    hour12_ = new SegmentedPills({{false, QStringLiteral("24h")}, {true, QStringLiteral("12h")}},
                                 appearance_.hour12(), box);
    hour12_->setDesignWidth(120);
    connect(hour12_, &SegmentedPills::activated, this, [this](const QVariant& v) { appearance_.setHour12(v.toBool()); });
    // The hint shows the time of the last redraw; placeholder until then.
    timeRow_ = new Row(L10n::tr("Time format", "Формат времени"), QStringLiteral(" "), hour12_, box, 12);
    box->addRow(timeRow_, true);

    showMs_ = Row::switchControl(box);
    // The toggled signal also fires when code changes the switch, which is why refresh blocks it;
    // the two switches below work the same way.
    connect(showMs_, &QCheckBox::toggled, this, [this](bool on) { appearance_.setShowMs(on); });
    box->addRow(new Row(L10n::tr("Milliseconds", "Миллисекунды"),
                        L10n::tr("Show milliseconds in timestamps", "Показывать миллисекунды во времени"), showMs_,
                        box, 12),
                true);

    altRows_ = Row::switchControl(box);
    connect(altRows_, &QCheckBox::toggled, this, [this](bool on) { appearance_.setAltRows(on); });
    box->addRow(new Row(L10n::tr("Alternating rows", "Чередование строк"),
                        L10n::tr("Zebra stripes in the request table and logs", "Полосы в таблице запросов и логах"),
                        altRows_, box, 12),
                true);

    glow_ = Row::switchControl(box);
    connect(glow_, &QCheckBox::toggled, this, [this](bool on) { appearance_.setGlow(on); });
    box->addRow(new Row(L10n::tr("Glow", "Свечение"),
                        L10n::tr("Soft glow on live indicators", "Мягкое свечение индикаторов"), glow_, box, 12),
                true);
    return box;
}

QWidget* AppearanceSettingsView::buildLanguageGroup()
{
    auto* box = new mirelto::Box(page_);
    language_ = new QComboBox(box);
    language_->setFixedWidth(180);
    // Must stay at index 0, because refresh falls back to that index when the stored language is
    // not in the list.
    language_->addItem(L10n::tr("System", "Системный"), QStringLiteral("system"));
    // The separator takes up index 1, so the languages start at 2. Handlers use the item data
    // rather than the position and are not affected.
    language_->insertSeparator(1);
    for (const L10nLanguage& lang : L10n::languages())
        language_->addItem(lang.name, lang.code);
    connect(language_, &QComboBox::activated, this,
            [this](int index) { appearance_.setLanguage(language_->itemData(index).toString()); });
    box->addRow(new Row(L10n::tr("Interface language", "Язык интерфейса"),
                        L10n::tr("Applies after MirelTo restarts", "Применяется после перезапуска MirelTo"), language_,
                        box, 12),
                true);
    return box;
}

void AppearanceSettingsView::pickColor(const QColor& color)
{
    // A colour without a hex text is ignored and the previous accent stays.
    if (const auto text = ColorWell::hexText(color))
        appearance_.setAccent(*text);
}

// Copies the settings into every control and label. It runs once from the constructor and again on
// each change, including those made by this page's own controls, so it must not write to the
// settings.
void AppearanceSettingsView::refresh()
{
    applyPalette(this);
    const QString accent = appearance_.accent();
    defaultSwatch_->setOn(accent.isEmpty());
    const auto& presets = AppearanceSettings::accents();
    // Both sizes are checked, so a mismatch cannot read past either list. The accent is
    // capitalised to match presetText: a stored "#00a0ff" still marks the preset "#00A0FF".
    for (std::size_t i = 0; i < presets_.size() && i < presets.size(); ++i)
        presets_[i]->setOn(!accent.isEmpty() && accent.toUpper() == presetText(presets[i]));
    // Uses the resolved colour rather than the accent text, which is empty while the theme default
    // is chosen.
    well_->setColor(Theme::rgb(appearance_.accentHex()));
    hex_->setText(presetText(appearance_.accentHex()));
    for (AppIconThumb* t : thumbs_)
        t->setSelected(t->choice().id == appearance_.appIcon());

    {
        // Without the blockers, showing a value could change it: a stored scale of 1.17 moves the
        // slider to step 6, whose handler would store 1.15 and set off another refresh. They are
        // released at the end of this block, so later user input is reported again.
        const QSignalBlocker b1(density_), b2(textScale_), b3(radius_), b4(monoFont_), b5(hour12_), b6(showMs_),
            b7(altRows_), b8(glow_), b9(language_);
        density_->setSelection(DensityText::raw(appearance_.density()));
        textScale_->setValue(scaleStep(appearance_.textScale()));
        // Rounded to a whole pixel and limited to the slider's range; only the display is limited,
        // while the stored radius stays as it is.
        radius_->setValue(int(std::clamp(std::lround(appearance_.radius()), 0L, 14L)));
        // A stored font that is not in the list gives index -1, which leaves the box with no
        // selection.
        monoFont_->setCurrentIndex(monoFont_->findData(appearance_.monoFont()));
        hour12_->setSelection(appearance_.hour12());
        showMs_->setChecked(appearance_.showMs());
        altRows_->setChecked(appearance_.altRows());
        glow_->setChecked(appearance_.glow());
        // An unknown language code also gives -1, but is raised to 0 so that the system entry is
        // shown.
        language_->setCurrentIndex(std::max(0, language_->findData(appearance_.language())));
    }
    // Made from the stored value, not the slider position, so a scale of 1.17 reads "117%"
    // although the slider rests at 1.15.
    textScaleValue_->setText(textSizeLabel(appearance_.textScale()));
    radiusValue_->setText(radiusLabel(appearance_.radius()));
    // Uses the formatter that the preview uses, so this hint and the sample rows show the same
    // time format.
    timeRow_->hintLabel()->setText(Pretty::formatter(appearance_.showMs()).format(QDateTime::currentDateTime()));
    page_->update();
    // The search covers nested children too, so widgets that read Theme only while painting, such
    // as the vertical rule, are redrawn with the new colours.
    for (QWidget* w : page_->findChildren<QWidget*>())
        w->update();
}

} // namespace mirelto
