/*
 * Presents the updater's state as two window-modal sheets and turns their buttons into calls on
 * the updater. UpdatePresenter opens a sheet when the updater's field for it is set and closes it
 * when the field is cleared, while a sheet closed by the user clears the field in turn. The
 * buttons do not close anything themselves: they change the updater, whose signals then reach
 * refresh() and follow(). Sheets and presenter hold the updater by reference, so it must outlive
 * them.
 */
#include "updater/views/UpdateSheets.h"

#include "localisation/L10n.h"
#include "ui/Pretty.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/AppIconView.h"
#include "ui/views/ElidedLabel.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ReturnKey.h"
#include "ui/views/StyledButton.h"
#include "updater/Updater.h"
#include "updater/views/NotesBox.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QProgressBar>
#include <QRadialGradient>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// A symbol drawn in a tint that follows the theme.
class SymbolGlyph : public QWidget {
public:
    SymbolGlyph(QString name, double points, std::function<QColor()> tint, QWidget* parent)
        : QWidget(parent), name_(std::move(name)), points_(points), tint_(std::move(tint))
    {
        // Two pixels of room on each side: 24 points give a widget of 28 by 28.
        setFixedSize(int(points_ + 4), int(points_ + 4));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The tint is a function called at each paint, so a repaint picks up the current colour.
        GlassPaint::symbol(p, QRectF(rect()), name_, points_, tint_());
    }

private:
    QString name_;
    double points_;
    std::function<QColor()> tint_;
};

} // namespace

// Builds every row once, including those hidden at first; afterwards refresh() only fills, shows
// and hides them. The widgets must all exist before the signals are connected at the end.
UpdateSheet::UpdateSheet(Updater& updater, QWidget* parent) : QDialog(parent), updater_(updater)
{
    setObjectName(QStringLiteral("updateSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::tr("Update", "Обновление"));
    setFixedWidth(620);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    // Holds the sheet at the size its layout asks for, so it grows and shrinks as the progress and
    // error rows come and go.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    auto* iconFrame = new QWidget(this);
    iconFrame->setFixedSize(60, 60);
    auto* iconLayout = new QVBoxLayout(iconFrame);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(new AppIconView(48, false, iconFrame), 0, Qt::AlignCenter);
    header->addWidget(iconFrame, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new ThemedLabel(L10n::tr("A new version of MirelTo is available", "Доступна новая версия MirelTo"),
                                     ThemedLabel::primary(), [] { return Theme::systemFont(16, QFont::DemiBold); },
                                     this));
    line_ = new ElidedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(13); }, this);
    // What the header leaves for the line: 620 less two margins of 20, the icon frame of 60 and
    // the spacing of 14 is 506. Longer text is elided.
    line_->setFixedWidth(620 - 40 - 60 - 14);
    texts->addWidget(line_);
    header->addLayout(texts, 1);
    column->addLayout(header);

    column->addWidget(new ThemedLabel(L10n::tr("Release notes", "Что изменилось"), ThemedLabel::secondary(),
                                      [] { return Theme::systemFont(11, QFont::DemiBold); }, this));
    notes_ = new NotesBox(QString(), L10n::tr("No release notes.", "Описания изменений нет."), this);
    notes_->setFixedWidth(620 - 40);
    column->addWidget(notes_);

    // Bar and byte count share one parent, so a single setVisible() hides both and the layout
    // gives their space back.
    progressRow_ = new QWidget(this);
    auto* progress = new QHBoxLayout(progressRow_);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(10);
    progress_ = new QProgressBar(progressRow_);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    progress->addWidget(progress_, 1);
    bytes_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::monoFont(11); }, progressRow_);
    progress->addWidget(bytes_);
    column->addWidget(progressRow_);

    errorRow_ = new QWidget(this);
    auto* error = new QHBoxLayout(errorRow_);
    error->setContentsMargins(0, 0, 0, 0);
    error->setSpacing(10);
    errorText_ = new ThemedLabel(QString(), [] { return Theme::red(); }, [] { return Theme::systemFont(11); }, errorRow_);
    errorText_->setWordWrap(true);
    errorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Wraps the message at 420 pixels, which keeps 160 of the row for the button and the spacing.
    errorText_->setMaximumWidth(620 - 40 - 160);
    error->addWidget(errorText_, 1);
    auto* manual = new StyledButton(L10n::tr("Download manually", "Скачать вручную"), QString(), GlassButtonStyle{},
                                    errorRow_);
    manual->setObjectName(QStringLiteral("downloadManually"));
    connect(manual, &QAbstractButton::clicked, this, [] {
        // Strict parsing makes a malformed address invalid, and the host check turns away a
        // relative one; in either case the click does nothing.
        const QUrl url(Updater::downloadPage(), QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty())
            QDesktopServices::openUrl(url);
    });
    error->addWidget(manual, 0, Qt::AlignVCenter);
    column->addWidget(errorRow_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    autoInstall_ = new QCheckBox(
        L10n::tr("Download and install updates automatically", "Скачивать и устанавливать обновления автоматически"),
        this);
    autoInstall_->setFont(Theme::systemFont(11));
    // toggled also fires when the code sets the box, which is why refresh() blocks signals around
    // setChecked().
    connect(autoInstall_, &QCheckBox::toggled, this, [this](bool on) { updater_.setAutoInstall(on); });
    // On a line of its own: beside the three buttons it would not fit the sheet.
    column->addWidget(autoInstall_);
    buttons->addStretch(1);
    skip_ = new StyledButton(L10n::tr("Skip this version", "Пропустить версию"), QString(), GlassButtonStyle{}, this);
    connect(skip_, &QAbstractButton::clicked, this, [this] { updater_.skip(); });
    buttons->addWidget(skip_);
    later_ = new StyledButton(L10n::tr("Later", "Позже"), QString(), GlassButtonStyle{}, this);
    // Only clears the field; the presenter's follow() closes the sheet in answer.
    connect(later_, &QAbstractButton::clicked, this, [this] { updater_.setShowUpdate(false); });
    buttons->addWidget(later_);
    // Created without a label, since refresh() chooses it from the stage of the installation.
    main_ = new StyledButton(QString(), QString(), AccentGlassButtonStyle{}, this);
    main_->setObjectName(QStringLiteral("installButton"));
    connect(main_, &QAbstractButton::clicked, this, [this] { updater_.install(); });
    buttons->addWidget(main_);
    column->addLayout(buttons);

    // The list needs one common type, so a signal added here must have the same signature as the
    // others.
    for (auto signal : {&Updater::availableChanged, &Updater::downloadingChanged, &Updater::receivedChanged,
                        &Updater::totalChanged, &Updater::errorChanged, &Updater::stageChanged,
                        &Updater::autoInstallChanged})
        connect(&updater_, signal, this, &UpdateSheet::refresh);
    // Signals report only changes, so the state that already exists is read once here.
    refresh();
}

// Reads everything again whichever signal fired, so it does not depend on the order of the
// updater's signals. It runs at each progress step and must stay cheap.
void UpdateSheet::refresh()
{
    const auto& available = updater_.available();
    const QString version = available ? available->version : QString();
    line_->setFullText(L10n::tr(L10nText::of("MirelTo {1} is ready. You have {2}.", version, updater_.current()),
                                L10nText::of("MirelTo {1} готов к установке. У вас {2}.", version, updater_.current())));
    const QString notes = available ? available->notes : QString();
    // Setting the same notes would rebuild the document and throw the reader back to the top at
    // every progress step.
    if (notes != notes_->notes())
        notes_->setNotes(notes);

    const bool downloading = updater_.downloading();
    progressRow_->setVisible(downloading);
    const qint64 total = updater_.total();
    // With no known total a range of 0 to 0 makes the bar a busy indicator, and the division below
    // is never reached with zero.
    if (total < 1) {
        progress_->setRange(0, 0);
        bytes_->hide();
    } else {
        progress_->setRange(0, 1000);
        // Progress in thousandths: 5,000,000 of 20,000,000 bytes gives 250. The clamp matters when
        // more arrives than the total said.
        progress_->setValue(int(std::clamp<qint64>(updater_.received() * 1000 / total, 0, 1000)));
        bytes_->setText(Pretty::bytes(updater_.received()) + QStringLiteral(" / ") + Pretty::bytes(total));
        bytes_->show();
    }

    errorRow_->setVisible(!updater_.error().isEmpty());
    // Cut to 600 characters, so that a long message cannot stretch the sheet without end.
    errorText_->setText(updater_.error().left(600));

    {
        // Without the blocker, showing the updater's value would send it straight back through
        // setAutoInstall().
        const QSignalBlocker quiet(autoInstall_);
        autoInstall_->setChecked(updater_.autoInstall());
    }
    skip_->setEnabled(!downloading);
    later_->setEnabled(!downloading);
    main_->setEnabled(!downloading);
    // The download itself has no stage text, so the general label stands until a stage such as
    // verifying is set.
    main_->setText(!downloading ? L10n::tr("Install and relaunch", "Установить и перезапустить")
                   : updater_.stage().isEmpty() ? L10n::tr("Downloading…", "Скачиваю…")
                                                : updater_.stage());
    // The labels differ in width, so the layout has to measure the button again.
    main_->updateGeometry();
}

void UpdateSheet::keyPressEvent(QKeyEvent* event)
{
    // Return is used up even while the button is disabled; passed on, it could reach QDialog's own
    // handling of a default button.
    if (isPlainReturn(event)) {
        if (main_->isEnabled())
            main_->click();
        return;
    }
    // An installation under way is not dismissed by a key.
    if (event->key() == Qt::Key_Escape && updater_.downloading())
        return;
    // Outside a download, Escape gets here and QDialog rejects the sheet. The presenter hears
    // finished and clears showUpdate.
    QDialog::keyPressEvent(event);
}

// Built like the update sheet, but follows a single signal, as only the waiting notes matter here.
WhatsNewSheet::WhatsNewSheet(Updater& updater, QWidget* parent) : QDialog(parent), updater_(updater)
{
    setObjectName(QStringLiteral("whatsNewSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::tr("What's New", "Что нового"));
    setFixedWidth(600);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->setSizeConstraint(QLayout::SetFixedSize);

    header_ = new QWidget(this);
    header_->setFixedWidth(600 - 40);
    auto* header = new QHBoxLayout(header_);
    header->setContentsMargins(0, 12, 0, 12);
    header->setSpacing(8);
    header->addStretch(1);
    header->addWidget(new SymbolGlyph(Symbols::name("sparkles"), 24, [] { return Theme::accent(); }, header_));
    title_ = new ElidedLabel(QString(), ThemedLabel::primary(), [] { return Theme::systemFont(16, QFont::DemiBold); },
                             header_);
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The row is 560 wide; 520 for the title leaves room for the glyph of 28 and the spacing of 8,
    // and a longer title is elided.
    title_->setMaximumWidth(600 - 40 - 40);
    header->addWidget(title_);
    header->addStretch(1);
    column->addWidget(header_);

    notes_ = new NotesBox(QString(), L10n::tr("Release notes are not available offline.",
                                              "Описание изменений недоступно без сети."),
                          this);
    notes_->setFixedWidth(600 - 40);
    column->addWidget(notes_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    continue_ = new StyledButton(L10n::tr("Continue", "Продолжить"), QString(), AccentGlassButtonStyle{}, this);
    // Clearing the field is what closes the sheet, by way of the presenter.
    connect(continue_, &QAbstractButton::clicked, this, [this] { updater_.setWhatsNew(std::nullopt); });
    buttons->addWidget(continue_);
    column->addLayout(buttons);

    connect(&updater_, &Updater::whatsNewChanged, this, &WhatsNewSheet::refresh);
    refresh();
}

// May run when the field has just been cleared and the sheet is not yet destroyed, so missing
// notes count as empty texts.
void WhatsNewSheet::refresh()
{
    const auto& notes = updater_.whatsNew();
    title_->setFullText(L10n::tr(L10nText::of("What's new in MirelTo {1}", notes ? notes->version : QString()),
                                 L10nText::of("Что нового в MirelTo {1}", notes ? notes->version : QString())));
    const QString text = notes ? notes->notes : QString();
    if (text != notes_->notes())
        notes_->setNotes(text);
}

// Return does the same as Continue; other keys, Escape among them, go to QDialog.
void WhatsNewSheet::keyPressEvent(QKeyEvent* event)
{
    if (isPlainReturn(event)) {
        continue_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Draws the glow on the dialog itself, so it lies beneath the header's glyph and title, which are
// painted later as children.
void WhatsNewSheet::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    const QRectF h = header_->geometry();
    // Centred on the top edge of the header. Half its width is 280, so the radius of 260 lets the
    // glow fade out 20 pixels before either side.
    QRadialGradient glow(QPointF(h.center().x(), h.top()), 260);
    glow.setColorAt(0, GlassPaint::alpha(Theme::accent(), 0.18));
    glow.setColorAt(1, Qt::transparent);
    p.fillRect(h, glow);
}

UpdatePresenter::UpdatePresenter(Updater& updater, QWidget* window) : QObject(window), updater_(updater), window_(window)
{
    connect(&updater_, &Updater::showUpdateChanged, this, &UpdatePresenter::follow);
    connect(&updater_, &Updater::whatsNewChanged, this, &UpdatePresenter::follow);
    // Clears both requests before the program quits, so that no modal sheet is left open over the
    // window.
    connect(&updater_, &Updater::relaunching, this, [this] {
        if (whatsNew_)
            updater_.setWhatsNew(std::nullopt);
        updater_.setShowUpdate(false);
    });
    // Catches a request made before the presenter existed, for which no signal will come.
    follow();
}

// The sheets are children of the window and not of the presenter, so they are deleted here. If one
// is already gone its pointer is null and delete does nothing.
UpdatePresenter::~UpdatePresenter()
{
    delete update_.data();
    delete whatsNew_.data();
}

// Brings sheets and fields into agreement. Calling it again while they agree does nothing, so it
// can follow any signal, also one raised by its own handlers.
void UpdatePresenter::follow()
{
    if (updater_.showUpdate() && !update_) {
        update_ = new UpdateSheet(updater_, window_);
        update_->setAttribute(Qt::WA_DeleteOnClose);
        // Handles a sheet closed by the user. If follow() closed it, update_ no longer names this
        // sheet and the handler leaves the field alone, which may by then ask for a new one.
        connect(update_, &QDialog::finished, this, [this, sheet = update_] {
            if (update_ != sheet)
                return;
            // Cleared before the field is set: setShowUpdate() can lead straight back into
            // follow(), which must not find a sheet that is already closing.
            update_ = nullptr;
            updater_.setShowUpdate(false);
        });
        update_->open();
    } else if (!updater_.showUpdate() && update_) {
        UpdateSheet* sheet = update_;
        // Forgotten before close(), so the finished signal is recognised as ours and ignored.
        // WA_DeleteOnClose then frees the sheet.
        update_ = nullptr;
        sheet->close();
    }

    // The same exchange for the notes, where an empty optional stands for no request. It is
    // independent of the branch above, so one call may open or close both sheets.
    if (updater_.whatsNew() && !whatsNew_) {
        whatsNew_ = new WhatsNewSheet(updater_, window_);
        whatsNew_->setAttribute(Qt::WA_DeleteOnClose);
        connect(whatsNew_, &QDialog::finished, this, [this, sheet = whatsNew_] {
            if (whatsNew_ != sheet)
                return;
            whatsNew_ = nullptr;
            updater_.setWhatsNew(std::nullopt);
        });
        whatsNew_->open();
    } else if (!updater_.whatsNew() && whatsNew_) {
        WhatsNewSheet* sheet = whatsNew_;
        // Order matters as above: the pointer goes first, then the sheet.
        whatsNew_ = nullptr;
        sheet->close();
    }
}

} // namespace mirelto
