/*
 * Lets the user pick how models are generated from one JSON text, and shows, copies or saves the
 * outcome. Language and style live in the stored settings rather than in the widgets: a control
 * first writes its value there, then regenerate reads everything back through options() and hands
 * it to the worker. The worker's signal leads to showResult, which chooses the page and sets
 * succeeded_. That flag decides whether Copy and Save are visible and whether they act.
 */
#include "utilities/views/ModelsSheet.h"

#include "localisation/FeatureStrings.h"
#include "localisation/L10n.h"
#include "ui/PanelClipboard.h"
#include "platform/Defaults.h"
#include "ui/Exporter.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassField.h"
#include "ui/views/InsetBox.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"
#include "utilities/models/ModelsChoice.h"
#include "utilities/views/ModelCodeView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace mirelto {

namespace {

ThemedLabel* label(const QString& text, double size, QWidget* parent)
{
    return new ThemedLabel(text, ThemedLabel::secondary(), [size] { return Theme::systemFont(size); }, parent);
}

// Every failure other than invalid JSON gets the second message, so a new Failure value would need
// its own branch here.
QString failureText(ModelGenerator::Failure failure)
{
    if (failure == ModelGenerator::Failure::invalidJSON)
        return ML::t("This body is not valid JSON.", "Это тело не является корректным JSON.");
    return ML::t("Models need a JSON object or an array of objects.",
                 "Для моделей нужен JSON-объект или массив объектов.");
}

} // namespace

ModelsSheet::ModelsSheet(const QString& json, QWidget* parent) : ModelsSheet(json, Defaults::standard(), parent) { }

ModelsSheet::ModelsSheet(const QString& json, Defaults& defaults, QWidget* parent)
    : QDialog(parent), defaults_(defaults), worker_(new ModelCodeWorker(json, this))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(ML::t("Generate models", "Сгенерировать модели"));
    setFixedSize(sheetWidth, sheetHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(3);
    heading->addWidget(new ThemedLabel(windowTitle(), ThemedLabel::primary(),
                                       [] { return Theme::systemFont(17, QFont::Bold); }, this));
    heading->addWidget(label(ML::t("Types for Kotlin, Swift, Java or TypeScript, built from this JSON",
                                   "Типы для Kotlin, Swift, Java или TypeScript по этому JSON"),
                             12, this));
    column->addLayout(heading);

    auto* languageRow = new QHBoxLayout;
    languageRow->setSpacing(10);
    std::vector<SegmentedPills::Item> languages;
    for (ModelLanguage l : ModelLanguages::allCases)
        languages.emplace_back(ModelLanguages::rawValue(l), ModelsChoice::title(l));
    languages_ = new SegmentedPills(std::move(languages), ModelLanguages::rawValue(ModelsChoice::language(languageRaw())),
                                    this);
    languages_->setDesignWidth(330);
    // The language must be stored before the two calls, because both read it from the settings and
    // not from the pills.
    connect(languages_, &SegmentedPills::selectionChanged, this, [this](const QVariant& v) {
        defaults_.setString(ModelsChoice::languageKey, v.toString());
        fillStyles();
        regenerate();
    });
    languageRow->addWidget(languages_);
    styles_ = new QComboBox(this);
    styles_->setAccessibleName(ML::t("Style", "Стиль"));
    styles_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated reports only choices made by the user. Refilling the box in fillStyles therefore
    // can't overwrite the stored style.
    connect(styles_, &QComboBox::activated, this, [this](int i) {
        defaults_.setString(ModelsChoice::styleKey, styles_->itemData(i).toString());
        regenerate();
    });
    languageRow->addWidget(styles_);
    languageRow->addStretch(1);
    column->addLayout(languageRow);

    auto* optionsRow = new QHBoxLayout;
    optionsRow->setSpacing(10);
    optionsRow->addWidget(label(ML::t("Root type", "Корневой тип"), 12, this));
    root_ = new GlassField(QStringLiteral("Root"), true, false, this);
    root_->setFont(Theme::monoFont(12));
    root_->setFixedWidth(180);
    root_->setText(QStringLiteral("Root"));
    // Connected after the initial setText, since regenerate also uses optional_ and note_, which
    // are created further down.
    connect(root_, &QLineEdit::textChanged, this, &ModelsSheet::regenerate);
    optionsRow->addWidget(root_);
    optional_ = new QCheckBox(ML::t("All fields optional", "Все поля необязательные"), this);
    optional_->setFont(Theme::systemFont(12));
    QPalette checkPalette = optional_->palette();
    checkPalette.setColor(QPalette::WindowText, Theme::text());
    optional_->setPalette(checkPalette);
    // The stored value is applied before toggled is connected. Otherwise a stored true would be
    // written straight back and would start regenerate before note_ exists.
    optional_->setChecked(defaults_.boolean(ModelsChoice::allOptionalKey).value_or(false));
    connect(optional_, &QCheckBox::toggled, this, [this](bool on) {
        defaults_.setBool(ModelsChoice::allOptionalKey, on);
        regenerate();
    });
    optionsRow->addWidget(optional_);
    optionsRow->addStretch(1);
    column->addLayout(optionsRow);

    auto* well = new InsetBox(12, this);
    auto* wellLayout = new QVBoxLayout(well);
    wellLayout->setContentsMargins(0, 0, 0, 0);
    result_ = new QStackedWidget(well);
    codeView_ = new ModelCodeView(result_);
    failure_ = new EmptyNote(QString(), Symbols::name("tray"), QStringLiteral("notfound"), result_);
    waiting_ = new QWidget(result_);
    // A stacked widget shows the first page added to it, so the blank waiting page is up until the
    // first result arrives.
    result_->addWidget(waiting_);
    result_->addWidget(codeView_);
    result_->addWidget(failure_);
    wellLayout->addWidget(result_);
    column->addWidget(well, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    note_ = label(QString(), 11, this);
    note_->setWordWrap(true);
    // Leaves room for two lines of the 11 pt font, so a long note can't take height from the code
    // above.
    note_->setMaximumHeight(QFontMetrics(Theme::systemFont(11)).lineSpacing() * 2 + 2);
    footer->addWidget(note_, 1);
    close_ = new StyledButton(L10n::tr("Close", "Закрыть"), QString(), GlassButtonStyle{28}, this);
    connect(close_, &QAbstractButton::clicked, this, &QDialog::reject);
    footer->addWidget(close_);
    save_ = new StyledButton(L10n::tr("Save…", "Сохранить…"), QString(), GlassButtonStyle{28}, this);
    connect(save_, &QAbstractButton::clicked, this, &ModelsSheet::save);
    footer->addWidget(save_);
    copy_ = new StyledButton(L10n::tr("Copy", "Скопировать"), Symbols::name("doc.on.doc"), AccentGlassButtonStyle{28},
                             this);
    connect(copy_, &QAbstractButton::clicked, this, &ModelsSheet::copy);
    footer->addWidget(copy_);
    column->addLayout(footer);

    // Return copies wherever the focus is; Escape closes, as QDialog does.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        // Qt treats Return and the keypad's Enter as different keys, so each needs a shortcut.
        // These work even while the Copy button is hidden, which is why copy() checks succeeded_
        // itself.
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, &ModelsSheet::copy);
    }

    // Both stay hidden until showResult has code to offer.
    save_->hide();
    copy_->hide();
    // Connected ahead of the first request so that its result can't be missed.
    connect(worker_, &ModelCodeWorker::resultReady, this, &ModelsSheet::showResult);
    fillStyles();
    regenerate();
}

// Before anything has been stored, the language is Kotlin and the style is kotlinx.
QString ModelsSheet::languageRaw() const
{
    return defaults_.string(ModelsChoice::languageKey).value_or(QStringLiteral("kotlin"));
}

QString ModelsSheet::styleRaw() const
{
    return defaults_.string(ModelsChoice::styleKey).value_or(QStringLiteral("kotlinx"));
}

// One style value is stored for all languages, so it may have been picked under a different one.
// It is resolved together with the current language here, and fillStyles selects the resolved
// style rather than the raw value.
ModelStyle ModelsSheet::style() const
{
    return ModelsChoice::style(ModelsChoice::language(languageRaw()), styleRaw());
}

ModelGenerator::Options ModelsSheet::options() const
{
    return ModelsChoice::options(languageRaw(), styleRaw(), root_->text(), optional_->isChecked());
}

QString ModelsSheet::fileName() const
{
    return ModelsChoice::fileName(ModelsChoice::language(languageRaw()), root_->text());
}

QString ModelsSheet::code() const
{
    // The code view keeps its last text while the failure page is shown, so the visible page
    // decides whether there is any code to return.
    return result_->currentWidget() == codeView_ ? codeView_->code() : QString();
}

void ModelsSheet::fillStyles()
{
    const QList<ModelStyle> styles = ModelLanguages::styles(ModelsChoice::language(languageRaw()));
    // Clearing and filling the box moves its current index several times. Blocking its signals
    // hides these intermediate states from listeners.
    const QSignalBlocker block(styles_);
    styles_->clear();
    for (ModelStyle s : styles)
        styles_->addItem(ModelsChoice::title(s), ModelStyles::rawValue(s));
    // If the style isn't in the list, indexOf gives -1 and the box shows no selection.
    styles_->setCurrentIndex(int(styles.indexOf(style())));
    // With fewer than two styles there is nothing to choose, so the box is hidden.
    styles_->setVisible(styles.size() >= 2);
}

// Updates the note at once and asks the worker for new code from the current inputs. The page on
// display isn't touched here; showResult replaces it when the result is ready.
void ModelsSheet::regenerate()
{
    const ModelLanguage language = ModelsChoice::language(languageRaw());
    note_->setText(language == ModelLanguage::typescript
                       ? ML::t("TypeScript keeps the keys exactly as they arrive.",
                               "В TypeScript ключи остаются такими, как пришли.")
                       : ML::t("Keys become camelCase and keep the original name in the mapping.",
                               "Ключи переводятся в camelCase, исходное имя сохраняется в маппинге."));
    worker_->request(options());
}

void ModelsSheet::showResult()
{
    const auto& result = worker_->result();
    // Without a result the page, the buttons and succeeded_ stay as they are, and generated()
    // isn't emitted.
    if (!result)
        return;
    // The result holds either the code or a Failure, so the else branch can take the Failure
    // directly.
    if (const auto* code = std::get_if<QString>(&*result)) {
        codeView_->setCode(*code);
        result_->setCurrentWidget(codeView_);
    } else {
        failure_->titleLabel()->setText(failureText(std::get<ModelGenerator::Failure>(*result)));
        result_->setCurrentWidget(failure_);
    }
    succeeded_ = std::holds_alternative<QString>(*result);
    save_->setVisible(succeeded_);
    copy_->setVisible(succeeded_);
    // Emitted last, so that listeners find the new page, flag and buttons already in place.
    Q_EMIT generated();
}

void ModelsSheet::copy()
{
    if (!succeeded_)
        return;
    PanelClipboard::copy(codeView_->code());
    setCopied(true);
    // Each copy takes a new number, and a timer resets the label only if its number is still the
    // latest. With copies at 0 and 1000 ms, the timer at 1500 ms holds 1 while copyTurn_ is 2 and
    // does nothing; the one at 2500 ms restores "Copy". Passing this as context drops the call if
    // the sheet is gone by then.
    const int turn = ++copyTurn_;
    QTimer::singleShot(copiedMs, this, [this, turn] {
        if (turn == copyTurn_)
            setCopied(false);
    });
}

// Keeps the flag, the button's text and its icon in step, so they should be changed only through
// here.
void ModelsSheet::setCopied(bool copied)
{
    copied_ = copied;
    copy_->setText(copied ? L10n::tr("Copied", "Скопировано") : L10n::tr("Copy", "Скопировать"));
    copy_->setIcon(copied ? Symbols::name("checkmark") : Symbols::name("doc.on.doc"));
}

void ModelsSheet::save()
{
    if (!succeeded_)
        return;
    // The name is built at this moment from the stored language and the root field.
    Exporter::save(codeView_->code(), fileName());
}

} // namespace mirelto
