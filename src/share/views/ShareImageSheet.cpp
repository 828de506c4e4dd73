/*
 * Draws one captured request as a picture on a pool thread and shows a scaled copy of it in a
 * dialog, from which the full-size picture is copied, saved or shared. Every option change goes
 * through setOptions, which brings the toggles in line and calls render; the worker posts its
 * result back to the UI thread, where rendered stores picture, model and preview together. Two
 * flags let one drawing run at a time and fold later changes into a single follow-up. Widgets and
 * members are touched on the UI thread only, and large images are handed to a worker to be freed.
 */
#include "share/views/ShareImageSheet.h"

#include "localisation/L10n.h"
#include "share/ShareRenderer.h"
#include "store/AppStore.h"
#include "ui/Shapes.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/InsetBox.h"
#include "ui/views/Spinner.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace mirelto {

namespace {

// The shadow below the card needs all of this margin: its widest layer spreads 10 points and is
// shifted down by 4. A smaller pad would cut it off at the bottom.
constexpr int kPreviewPad = 14;

// A card's bitmap runs to a hundred megabytes; handing it back to the system
// takes long enough to stall the UI thread, so a worker lets go of it.
void releaseElsewhere(QImage image)
{
    if (image.isNull())
        return;
    // QImage shares its pixels, so the worker frees them only if it holds the last reference.
    // Callers therefore move their image in; a copy kept by the caller would put the release back
    // on the caller's thread.
    QThreadPool::globalInstance()->start([image = std::move(image)]() mutable { image = QImage(); });
}

constexpr double kPreviewRadius = 10;

// The card as the preview shows it: scaled to `width` pixels, with rounded
// corners and a soft shadow in a margin of kPreviewPad points, made off the
// UI thread with the card, so a paint of the preview is a copy.
QImage previewOf(const QImage& card, int width, double dpr)
{
    // The smaller of the two widths is taken so that a narrow card is never enlarged here. From
    // this point on sizes are in points: 1404 pixels at a ratio of 2 make a target 702 points
    // wide, and with both margins a bitmap of 1460 pixels.
    QImage scaled = card.scaledToWidth(std::min(width, card.width()), Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(dpr);
    const QRectF target(QPointF(kPreviewPad, kPreviewPad), scaled.deviceIndependentSize());
    QImage preview(QSize(int(std::ceil((target.width() + 2 * kPreviewPad) * dpr)),
                         int(std::ceil((target.height() + 2 * kPreviewPad) * dpr))),
                   QImage::Format_ARGB32_Premultiplied);
    if (preview.isNull())
        return {};
    // A new QImage has undefined pixels, so the margin must be cleared before the translucent
    // shadow is blended in. The ratio is set before the painter opens, which lets all the drawing
    // below use points.
    preview.fill(Qt::transparent);
    preview.setDevicePixelRatio(dpr);
    QPainter p(&preview);
    p.setRenderHint(QPainter::Antialiasing);
    // Four stacked shapes imitate a blur, the widest and faintest first: i = 4 spreads 10 points
    // at alpha 0.015, i = 1 spreads 2.5 points at 0.06. Where they overlap the alphas add up, so
    // the shadow darkens towards the card.
    for (int i = 4; i >= 1; --i) {
        const double spread = 2.5 * i;
        QColor c(0, 0, 0);
        c.setAlphaF(float(0.3 / 4 * (1.0 - i / 5.0)));
        p.fillPath(Shapes::continuousRect(target.translated(0, 4).adjusted(-spread, -spread, spread, spread),
                                          kPreviewRadius + spread),
                   c);
    }
    // The clip is set after the shadow, which lies mostly outside the card's outline and would be
    // cut away by it.
    p.setClipPath(Shapes::continuousRect(target, kPreviewRadius));
    p.drawImage(target.topLeft(), scaled);
    return preview;
}

// The preview of the card, filling the width it is given.
class CardPreview : public QWidget {
public:
    explicit CardPreview(QWidget* parent) : QWidget(parent) {}

    void setImage(QImage preview)
    {
        // After the swap the parameter holds the old preview, which is then released on a worker.
        // The height follows the new picture's proportions, so it is worked out again before the
        // repaint.
        std::swap(image_, preview);
        releaseElsewhere(std::move(preview));
        refreshHeight();
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { refreshHeight(); }
    void paintEvent(QPaintEvent*) override
    {
        if (image_.isNull())
            return;
        QPainter p(this);
        // A preview made for this width is drawn unscaled. The half point of tolerance absorbs the
        // rounding up to whole pixels in previewOf, which at fractional ratios leaves the bitmap
        // slightly wider than the widget.
        if (std::abs(image_.deviceIndependentSize().width() - width()) < 0.5) {
            p.drawImage(QPointF(0, 0), image_);
            return;
        }
        // Until the next card comes at the new width.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(0, 0), shownSize()), image_);
    }

private:
    QSizeF shownSize() const
    {
        const QSizeF size = image_.deviceIndependentSize();
        // The height follows from the width: a 730 by 1500 point preview in a 365 point wide
        // widget is shown 750 high. An empty image gives an empty size, which also avoids dividing
        // by zero.
        return size.isEmpty() ? QSizeF() : QSizeF(width(), width() * size.height() / size.width());
    }
    void refreshHeight()
    {
        // The minimum height is what makes the scroll area scroll: its content is resized to the
        // viewport's width but cannot become shorter than this.
        const int h = int(std::ceil(shownSize().height()));
        if (minimumHeight() != h)
            setMinimumHeight(h);
    }

    QImage image_;
};

} // namespace

ShareImageSheet::ShareImageSheet(AppStore& store, NetEntry entry, QWidget* parent)
    : QDialog(parent), store_(store), entry_(std::move(entry)), look_(ShareLook::current())
{
    // Set before the toggles are built, because each of them takes its initial check mark from
    // options_.
    options_.requestBody = !entry_.requestBody.isEmpty();
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::tr("Share as image", "Поделиться изображением"));
    setFixedSize(sheetSize, sheetSize);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new ThemedLabel(windowTitle(), ThemedLabel::primary(),
                                        [] { return Theme::systemFont(15, QFont::Bold); }, this),
                        0, Qt::AlignBaseline);
    titleRow->addStretch(1);
    size_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::monoFont(11); }, this);
    titleRow->addWidget(size_, 0, Qt::AlignBaseline);
    column->addLayout(titleRow);

    auto* box = new InsetBox(12, this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(box);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* inside = new QWidget(scroll_);
    inside->setAutoFillBackground(false);
    auto* insideLayout = new QVBoxLayout(inside);
    insideLayout->setContentsMargins(0, 0, 0, 0);
    preview_ = new CardPreview(inside);
    insideLayout->addWidget(preview_);
    // The spinner's frame shares the layout with the preview, and refreshControls shows one of the
    // two at a time. Its minimum height gives the spinner room while there is no card.
    auto* spinnerFrame = new QWidget(inside);
    spinnerFrame->setMinimumHeight(300);
    auto* spinnerLayout = new QVBoxLayout(spinnerFrame);
    spinner_ = new Spinner(20, spinnerFrame);
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    insideLayout->addWidget(spinnerFrame);
    insideLayout->addStretch(1);
    scroll_->setWidget(inside);
    boxLayout->addWidget(scroll_);
    column->addWidget(box, 1);

    auto* optionsRow = new QHBoxLayout;
    optionsRow->setSpacing(16);
    const QString names[5] = {
        L10n::tr("Hide tokens and cookies", "Скрыть токены и cookie"), L10n::tr("Headers", "Заголовки"),
        L10n::tr("Request body", "Тело запроса"), L10n::tr("Response body", "Тело ответа"),
        L10n::tr("Everything", "Всё")};
    // The order must match the names above, the same table in setOptions and the toggle accessors
    // in the header, which all address a toggle by its index.
    bool ShareOptions::* const fields[5] = {&ShareOptions::mask, &ShareOptions::headers, &ShareOptions::requestBody,
                                            &ShareOptions::responseBody, &ShareOptions::full};
    for (int i = 0; i < 5; ++i) {
        auto* toggle = new QCheckBox(names[i], this);
        toggle->setFont(Theme::systemFont(12));
        GlassPaint::applyPalette(toggle);
        // Checked before the signal is connected; otherwise an initial check mark could reach
        // setOptions, and so render, while the rest of the sheet is still unbuilt.
        toggle->setChecked(options_.*fields[i]);
        connect(toggle, &QCheckBox::toggled, this, [this, field = fields[i]](bool on) {
            if (options_.*field == on)
                return;
            // The change is made in a copy, since setOptions compares its argument with options_
            // and would return without drawing if the member had already been altered.
            ShareOptions next = options_;
            next.*field = on;
            setOptions(next);
        });
        toggles_[i] = toggle;
        optionsRow->addWidget(toggle);
    }
    toggles_[2]->setEnabled(!entry_.requestBody.isEmpty());
    toggles_[3]->setEnabled(!entry_.responseBody.isEmpty());
    toggles_[4]->setToolTip(L10n::tr("All headers and up to 400 lines of body", "Все заголовки и до 400 строк тела"));
    optionsRow->addStretch(1);
    column->addLayout(optionsRow);

    warning_ = new QWidget(this);
    auto* warningRow = new QHBoxLayout(warning_);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(6);
    auto* warningIcon = new QLabel(warning_);
    warningIcon->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 13, Theme::orange(),
                                           devicePixelRatioF()));
    warningRow->addWidget(warningIcon);
    warningRow->addWidget(new ThemedLabel(L10n::tr("Tokens and cookies will be visible in the image",
                                                   "Токены и cookie будут видны на изображении"),
                                          [] { return Theme::orange(); }, [] { return Theme::systemFont(11.5); },
                                          warning_));
    warningRow->addStretch(1);
    column->addWidget(warning_);

    // All the buttons and the note share this parent, so one setEnabled call in refreshControls
    // switches the whole row, Close included.
    buttons_ = new QWidget(this);
    auto* buttonRow = new QHBoxLayout(buttons_);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    close_ = new StyledButton(L10n::tr("Close", "Закрыть"), QString(), OutlineButtonStyle{}, buttons_);
    connect(close_, &QAbstractButton::clicked, this, &QDialog::reject);
    buttonRow->addWidget(close_);
    noteView_ = new QWidget(buttons_);
    auto* noteRow = new QHBoxLayout(noteView_);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(5);
    noteIcon_ = new QLabel(noteView_);
    noteRow->addWidget(noteIcon_);
    noteText_ = new ThemedLabel(QString(), [] { return Theme::green(); },
                                [] { return Theme::systemFont(12, QFont::Medium); }, noteView_);
    noteText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    noteRow->addWidget(noteText_, 1);
    noteView_->hide();
    buttonRow->addWidget(noteView_, 1);
    buttonRow->addStretch(0);
    save_ = new StyledButton(L10n::tr("Save…", "Сохранить…"), Symbols::name("square.and.arrow.down"),
                             GlassButtonStyle{30}, buttons_);
    connect(save_, &QAbstractButton::clicked, this, &ShareImageSheet::saveImage);
    buttonRow->addWidget(save_);
    share_ = new StyledButton(L10n::tr("Share", "Поделиться"), Symbols::name("square.and.arrow.up"),
                              GlassButtonStyle{30}, buttons_);
    connect(share_, &QAbstractButton::clicked, this, &ShareImageSheet::shareImage);
    buttonRow->addWidget(share_);
    copy_ = new StyledButton(L10n::tr("Copy image", "Копировать изображение"), Symbols::name("doc.on.doc"),
                             AccentGlassButtonStyle{30}, buttons_);
    connect(copy_, &QAbstractButton::clicked, this, &ShareImageSheet::copyImage);
    buttonRow->addWidget(copy_);
    column->addWidget(buttons_);

    // These two come last: refreshControls touches widgets from every section above, and render
    // reads the scroll area for the preview's width.
    refreshControls();
    render();
}

ShareImageSheet::~ShareImageSheet()
{
    releaseElsewhere(std::move(image_));
}

QString ShareImageSheet::appText() const
{
    // Only the device with the entry's id counts. Empty parts are skipped, so no stray separator
    // appears: "Phone" and "Work" give "Phone · Work", a title alone gives just "Phone", and an
    // unknown device gives an empty text.
    for (const Device& d : store_.devices()) {
        if (d.id != entry_.device)
            continue;
        QStringList parts;
        if (const QString t = d.title(); !t.isEmpty())
            parts << t;
        if (const QString s = d.subtitle(); !s.isEmpty())
            parts << s;
        return parts.join(QStringLiteral(" · "));
    }
    return {};
}

void ShareImageSheet::setOptions(const ShareOptions& options)
{
    if (options == options_)
        return;
    options_ = options;
    bool ShareOptions::* const fields[5] = {&ShareOptions::mask, &ShareOptions::headers, &ShareOptions::requestBody,
                                            &ShareOptions::responseBody, &ShareOptions::full};
    for (int i = 0; i < 5; ++i) {
        // options_ already holds the new values here, so the toggles merely catch up. Blocking
        // their signals keeps this from being reported as a user's change; the one render call
        // below covers all five fields.
        const QSignalBlocker block(toggles_[i]);
        toggles_[i]->setChecked(options_.*fields[i]);
    }
    refreshControls();
    render();
}

int ShareImageSheet::previewPixelWidth() const
{
    // The viewport is known once laid out; before that the sheet's fixed
    // width tells nearly the same.
    int w = scroll_->viewport()->width();
    // The fallback takes the two 18 point layout margins and the scroll bar off the sheet's width,
    // for instance 780 - 36 - 14 = 730.
    if (!scroll_->isVisible() || w < 100)
        w = sheetSize - 36 - scroll_->verticalScrollBar()->sizeHint().width();
    // Both shadow margins come off because previewOf adds them again: 730 points leave 702 for the
    // card, or 1404 pixels at a ratio of 2, and the finished preview is 730 points wide once more.
    return std::max(1, int(std::lround((w - 2 * kPreviewPad) * devicePixelRatioF())));
}

void ShareImageSheet::render()
{
    // One drawing at a time; options changed meanwhile are drawn next.
    if (busy_) {
        // However many changes arrive during a drawing, they leave one flag behind. The follow-up
        // reads options_ when it starts, so three quick clicks cost one extra drawing, of the last
        // state.
        pending_ = true;
        return;
    }
    busy_ = true;
    pending_ = false;
    const quint64 generation = ++generation_;
    const int previewWidth = previewPixelWidth();
    const double dpr = devicePixelRatioF();
    QPointer<ShareImageSheet> self(this);
    // Everything the worker needs is captured by value, and appText() is evaluated here because it
    // reads the store. The worker passes self along without looking at the sheet, which may close
    // in the meantime.
    QThreadPool::globalInstance()->start([self, generation, previewWidth, dpr, entry = entry_, options = options_,
                                          app = appText(), look = look_] {
        ShareModel model = ShareModel::make(entry, options, app);
        QImage image = ShareCard::render(model, look);
        QImage preview = image.isNull() ? QImage() : previewOf(image, previewWidth, dpr);
        // Posted to the application object, which does not depend on the sheet being alive. The
        // QPointer is tested inside the queued call, on the thread that destroys the sheet, so it
        // cannot be deleted between the test and the use.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, image = std::move(image), preview = std::move(preview),
             model = std::move(model)]() mutable {
                if (self)
                    self->rendered(generation, std::move(image), std::move(preview), std::move(model));
            },
            Qt::QueuedConnection);
    });
}

void ShareImageSheet::rendered(quint64 generation, QImage image, QImage preview, ShareModel model)
{
    // Must be cleared before the render() call below, which would otherwise see a drawing in
    // progress and only set pending_ again.
    busy_ = false;
    // An outdated picture is dropped unseen and the next drawing starts at once. A null image with
    // nothing pending leaves the stored picture, model and preview as they were.
    if (pending_ || generation != generation_ || image.isNull()) {
        releaseElsewhere(std::move(image));
        releaseElsewhere(std::move(preview));
        if (pending_)
            render();
        else
            refreshControls();
        return;
    }
    // Picture and model are replaced in the same call, so the file name used for saving and
    // sharing comes from the model the stored picture was drawn from.
    std::swap(image_, image);
    releaseElsewhere(std::move(image));
    model_ = std::move(model);
    // The cast holds because the constructor creates preview_ as a CardPreview; the header knows
    // it only as a QWidget, since the class is local to this source file.
    static_cast<CardPreview*>(preview_)->setImage(std::move(preview));
    refreshControls();
}

void ShareImageSheet::refreshControls()
{
    // Once a picture has been stored, image_ is only ever replaced by another non-null one, so the
    // spinner belongs to the wait for the first card and does not return for later drawings.
    const bool ready = !image_.isNull();
    preview_->setVisible(ready);
    // The frame is hidden rather than the spinner alone, or its minimum height of 300 would leave
    // a gap under the card.
    spinner_->parentWidget()->setVisible(!ready);
    buttons_->setEnabled(ready);
    warning_->setVisible(!options_.mask);
    size_->setVisible(ready);
    if (ready)
        size_->setText(QStringLiteral("%1 \u00D7 %2 px").arg(image_.width()).arg(image_.height()));
}

void ShareImageSheet::copyImage()
{
    // Needed even though the button is disabled until then: Return and Enter call this directly
    // from keyPressEvent, possibly before the first picture.
    if (image_.isNull())
        return;
    if (ShareRenderer::copy(image_))
        flash(L10n::tr("Copied, paste it into a chat", "Скопировано, вставьте в чат"));
}

void ShareImageSheet::saveImage()
{
    if (image_.isNull() || !model_)
        return;
    const ShareRenderer::Outcome out = ShareRenderer::save(image_, model_->fileName());
    // There are three outcomes: success flashes, a failure stays as an error note, and a cancelled
    // save leaves the note as it was.
    if (out.ok)
        flash(L10n::tr("Saved", "Сохранено"));
    else if (!out.cancelled)
        showNote(out.error, true);
}

void ShareImageSheet::shareImage()
{
    if (image_.isNull() || !model_)
        return;
    const ShareRenderer::Outcome out = ShareRenderer::share(image_, model_->fileName());
    if (out.ok)
        flash(L10n::tr("File address copied; its folder is open", "Адрес файла скопирован, его папка открыта"));
    else
        showNote(out.error, true);
}

void ShareImageSheet::flash(const QString& text)
{
    showNote(text, false);
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(flashMs);
    // The text is captured so that an older timer spares a newer note: with "Copied" at 0 s and
    // "Saved" at 1 s, the timer firing at 2 s finds another text and does nothing, and the one at
    // 3 s clears it. An error note is never cleared here, even with the same wording.
    connect(timer, &QTimer::timeout, this, [this, timer, text] {
        timer->stop();
        if (note_ == text && !noteError_)
            showNote(QString(), false);
        timer->deleteLater();
    });
    flashes_.emplace_back(timer);
    timer->start();
}

std::vector<QTimer*> ShareImageSheet::flashTimers() const
{
    std::vector<QTimer*> out;
    for (const QPointer<QTimer>& t : flashes_) {
        // Entries stay in flashes_ after their timers are done; the QPointer turns null once a
        // timer is deleted, and the activity check skips one that has fired but is still awaiting
        // deletion.
        if (t && t->isActive())
            out.push_back(t);
    }
    return out;
}

void ShareImageSheet::showNote(const QString& text, bool error)
{
    note_ = text;
    // An empty text never counts as an error, so clearing the note resets this flag as well.
    noteError_ = error && !text.isEmpty();
    noteView_->setVisible(!text.isEmpty());
    noteText_->setText(text);
    noteText_->setToolTip(text);
    const QColor color = noteError_ ? Theme::red() : Theme::green();
    noteText_->setColorRole([color] { return color; });
    const QString icon =
        noteError_ ? Symbols::name("exclamationmark.triangle.fill") : Symbols::name("checkmark.circle.fill");
    noteIcon_->setPixmap(Symbols::pixmap(icon, 13, color, devicePixelRatioF()));
}

void ShareImageSheet::keyPressEvent(QKeyEvent* event)
{
    // The keypad's Enter arrives with KeypadModifier set, so that bit is ignored. With Shift, Ctrl
    // or another modifier the key falls through to QDialog.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_Escape) {
        // Close is part of the button row, which waits for the first image.
        if (!image_.isNull())
            reject();
        // Returns even when nothing was closed, because QDialog's own handling of Escape would
        // reject the dialog.
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Handled here and not passed on, so that QDialog does not also click a default button for
        // the same key.
        copyImage();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace mirelto
