/*
 * Shows the selected cache file: a preview, its name, a column of facts and buttons to copy the
 * path, save or delete. CacheDetail::refresh() reads the file from the model again whenever the
 * selection, the snapshot or the previews change, and copying and saving look the selection up
 * themselves instead of trusting the labels. CachePreviewBox::show() chooses one of its pages from
 * the file and its preview entry, and remembers the last decoded bytes so that repeated refreshes
 * do not decode them again. ImageView then scales that image to the width it is given.
 */
#include "panels/views/CacheDetail.h"

#include "localisation/L10n.h"
#include "panels/CacheModel.h"
#include "panels/PanelClipboard.h"
#include "platform/FilePanels.h"
#include "ui/AppearanceSettings.h"
#include "ui/ByteSize.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSaveFile>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// The decoded image scaled to the box's width, at most 260 high, made again
// only when the width changes.
class ImageView : public QWidget {
public:
    using QWidget::QWidget;
    void setImage(const QImage& image)
    {
        image_ = image;
        // paintEvent() compares only sizes, so without this a new image with the same proportions
        // would be painted as the old one.
        scaled_ = {};
        updateGeometry();
        update();
    }
    QSize sizeHint() const override { return {200, fitted(width() > 0 ? width() : 200).height()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return fitted(w).height(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (image_.isNull())
            return;
        const QSize size = fitted(width());
        // The sizes are compared in device pixels: 200 by 100 at a ratio of 2 is checked as 400 by
        // 200. A move to a screen with another ratio therefore scales again too.
        if (scaled_.size() != size * devicePixelRatioF()) {
            scaled_ = QPixmap::fromImage(
                image_.scaled(size * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            // With the ratio set, the 400 device pixels are drawn 200 units wide instead of at
            // double size.
            scaled_.setDevicePixelRatio(devicePixelRatioF());
        }
        QPainter p(this);
        p.drawPixmap(QPoint(0, 0), scaled_);
    }

private:
    // Fits the image into the width by 260 and keeps its proportions. At width 300, 1000 by 500
    // becomes 300 by 150, and 500 by 1000 becomes 130 by 260; small images are enlarged as well. A
    // strip of 10000 by 1 would round to height 0, so each side is at least 1.
    QSize fitted(int width) const
    {
        if (image_.isNull() || width <= 0)
            return {0, 0};
        return image_.size().scaled(QSize(width, 260), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }
    QImage image_;
    QPixmap scaled_;
};

} // namespace

// The pages are added in the order of the Shows values, because show() casts the value straight to
// a page index. A new state needs its page at the same place.
CachePreviewBox::CachePreviewBox(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    stack_ = new QStackedWidget(this);
    column->addWidget(stack_);
    error_ = new ThemedLabel(QString(), [] { return Theme::red(); }, [] { return Theme::systemFont(11); }, stack_);
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stack_->addWidget(error_);
    picture_ = new QWidget(stack_);
    auto* pictureColumn = new QVBoxLayout(picture_);
    pictureColumn->setContentsMargins(0, 0, 0, 0);
    pictureColumn->setSpacing(4);
    // show() fetches this widget as item 0 of the layout and casts it unchecked, so it must stay
    // first.
    pictureColumn->addWidget(new ImageView(picture_));
    caption_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, picture_);
    pictureColumn->addWidget(caption_);
    stack_->addWidget(picture_);
    text_ = new QPlainTextEdit(stack_);
    text_->setLayoutDirection(Qt::LeftToRight);
    text_->setReadOnly(true);
    text_->setCursorWidth(0);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setMaximumHeight(260);
    text_->setFont(Theme::monoFont(11));
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->viewport()->setAutoFillBackground(false);
    text_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    stack_->addWidget(text_);
    auto* spinner = new QProgressBar(stack_);
    // An empty range turns the bar into a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMinimumHeight(8);
    auto* spinnerPage = new QWidget(stack_);
    auto* spinnerColumn = new QVBoxLayout(spinnerPage);
    spinnerColumn->addStretch(1);
    spinnerColumn->addWidget(spinner);
    spinnerColumn->addStretch(1);
    spinnerPage->setMinimumHeight(80);
    stack_->addWidget(spinnerPage);
    symbol_ = new QLabel(stack_);
    symbol_->setAlignment(Qt::AlignCenter);
    symbol_->setMinimumHeight(100);
    stack_->addWidget(symbol_);
}

std::optional<QString> CachePreviewBox::textOf(const QByteArray& data)
{
    qsizetype end = std::min(data.size(), textBytes);
    // Only a cut made here is repaired. Data within the limit that ends inside a character is left
    // as it is and fails the decoding below.
    if (end < data.size()) {
        // Back off over the continuation bytes of a character cut at the end.
        qsizetype start = end;
        // Say the cut at 20,000 falls in a three-byte character with E2 at 19,998 and 82 at
        // 19,999. The loop steps back over 82, the lead E2 asks for 3 bytes but only 2 are there,
        // and end becomes 19,998. A character that fits completely has all its bytes and stays.
        while (start > 0 && end - start < 4 && (uchar(data[start - 1]) & 0xC0) == 0x80)
            --start;
        if (start > 0 && (uchar(data[start - 1]) & 0xC0) == 0xC0) {
            const uchar lead = uchar(data[start - 1]);
            const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (end - (start - 1) < length)
                end = start - 1;
        }
    }
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder returns a lazy result that is converted on assignment to QString, so hasError()
    // means something only after this line. Empty data decodes without error and counts as text.
    QString text = decode(QByteArrayView(data).first(end));
    if (decode.hasError())
        return std::nullopt;
    return text;
}

std::optional<QImage> CachePreviewBox::imageOf(const QByteArray& data)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is asked for before any pixels are decoded. A format that cannot tell its size in
    // advance gives an invalid one and is turned down too.
    const QSize declared = reader.size();
    // A small file can declare a huge picture: such a one is never decoded.
    if (!declared.isValid() || qint64(declared.width()) * declared.height() > pixelLimit)
        return std::nullopt;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return image;
}

void CachePreviewBox::show(const CacheFile& file, const CachePreview* entry)
{
    // The bytes are compared by address and length, not by content. This holds because
    // decodedData_ shares the buffer and keeps it alive, so its address cannot be reused for other
    // bytes.
    if (entry && entry->data && !(entry->id == decodedId_ && entry->data->constData() == decodedData_.constData()
                                  && entry->data->size() == decodedData_.size())) {
        decodedId_ = entry->id;
        decodedData_ = *entry->data;
        // A failed decode is remembered as a null image, so bytes that are no image are not tried
        // again on each refresh.
        image_ = imageOf(decodedData_).value_or(QImage());
        static_cast<ImageView*>(picture_->layout()->itemAt(0)->widget())->setImage(image_);
        caption_->setText(QString::number(image_.width()) + u'×' + QString::number(image_.height()));
    }
    // The order matters: an error wins even when bytes are present, and the image is tried before
    // the text. Once an entry has data, image_ belongs to that entry, because the block above has
    // either just decoded it or found it unchanged.
    if (entry && !entry->error.isEmpty()) {
        shows_ = Shows::error;
        error_->setText(entry->error.left(16384));
    } else if (entry && entry->data && !image_.isNull()) {
        shows_ = Shows::image;
    } else if (entry && entry->data && textOf(*entry->data)) {
        shows_ = Shows::text;
        text_->setPlainText(*textOf(*entry->data));
    } else if (!entry && file.size <= CacheModel::previewLimit && (file.kind == u"image" || file.kind == u"data")
               && CacheModel::safePath(file.path)) {
        // The spinner needs a missing entry. An entry whose bytes are neither image nor text ends
        // at the symbol, as does a file without an entry that is over the limit, of another kind
        // or refused by safePath().
        shows_ = Shows::spinner;
    } else {
        shows_ = Shows::symbol;
        symbol_->setPixmap(Symbols::pixmap(CacheKind::icon(file.kind), 56, CacheKind::color(file.kind),
                                           devicePixelRatioF()));
    }
    stack_->setCurrentIndex(int(shows_));
    update();
}

// The label keeps its last text when another page comes up, so the state is checked first; text()
// does the same.
QString CachePreviewBox::caption() const
{
    return shows_ == Shows::image ? caption_->text() : QString();
}

QString CachePreviewBox::text() const
{
    return shows_ == Shows::text ? text_->toPlainText() : QString();
}

// Paints the rounded backdrop behind the pages. The text page is given a transparent background in
// the constructor so that this shows through.
void CachePreviewBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(GlassPaint::dark() ? QColor(0, 0, 0, 64) : QColor(255, 255, 255, 140));
    const double radius = Theme::settings().radius();
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}

// ---- The pane --------------------------------------------------------------

CacheDetail::CacheDetail(CacheModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);
    // Page 0 is the hint and page 1 the scrolling pane; refresh() and showsFile() use these
    // numbers.
    stack_->addWidget(new EmptyState(Symbols::name("photo.on.rectangle"), L10n::tr("Select a file", "Выберите файл"),
                                     L10n::tr("Images open with a preview.", "Картинки открываются с превью."),
                                     std::nullopt, stack_));
    auto* scroll = new QScrollArea(stack_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    preview_ = new CachePreviewBox(pane);
    column->addWidget(preview_);
    name_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::systemFont(13, QFont::DemiBold); }, pane);
    name_->setTextFormat(Qt::PlainText);
    name_->setWordWrap(true);
    name_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(name_);
    // refresh() fills the facts by position, so this order must match its values array.
    const std::pair<QString, QString> labels[] = {{"Size", "Размер"}, {"Type", "Тип"}, {"Source", "Источник"},
                                                  {"Modified", "Изменён"}, {"Path", "Путь"}};
    for (const auto& [en, ru] : labels) {
        column->addWidget(new SectionLabel(L10n::tr(en, ru), pane));
        auto* value = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::monoFont(11); }, pane);
        value->setTextFormat(Qt::PlainText);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Long values wrap, but the label stops at three lines: a line spacing of 15 gives a cap
        // of 47 pixels.
        value->setMaximumHeight(QFontMetrics(Theme::monoFont(11)).lineSpacing() * 3 + 2);
        column->addWidget(value);
        // The English label is the key in any interface language, so fact("Size") works in Russian
        // too.
        facts_.append({en, value});
    }
    auto* actions = new QHBoxLayout;
    copyPath_ = new StyledButton(L10n::tr("Copy path", "Скопировать путь"), QString(), GlassButtonStyle{26}, pane);
    save_ = new StyledButton(L10n::tr("Save…", "Сохранить…"), QString(), GlassButtonStyle{26}, pane);
    delete_ = new StyledButton(L10n::tr("Delete", "Удалить"), QString(), OutlineButtonStyle{Theme::red()}, pane);
    actions->addWidget(copyPath_);
    actions->addWidget(save_);
    actions->addStretch(1);
    actions->addWidget(delete_);
    column->addLayout(actions);
    saveError_ = new ThemedLabel(QString(), [] { return Theme::red(); }, [] { return Theme::systemFont(11); }, pane);
    saveError_->setTextFormat(Qt::PlainText);
    saveError_->setWordWrap(true);
    saveError_->hide();
    column->addWidget(saveError_);
    column->addStretch(1);
    scroll->setWidget(pane);
    stack_->addWidget(scroll);

    connect(copyPath_, &QAbstractButton::clicked, this, &CacheDetail::copyPath);
    connect(save_, &QAbstractButton::clicked, this, &CacheDetail::save);
    connect(delete_, &QAbstractButton::clicked, &model_, &CacheModel::deleteSelected);
    // A save error concerns the file it happened on, so it goes when the selection changes.
    // Snapshot and preview updates refresh the pane but leave the message standing.
    connect(&model_, &CacheModel::selectionChanged, this, [this] {
        saveError_->hide();
        refresh();
    });
    connect(&model_, &CacheModel::snapshotChanged, this, &CacheDetail::refresh);
    connect(&model_, &CacheModel::previewsChanged, this, &CacheDetail::refresh);
    refresh();
}

bool CacheDetail::showsFile() const
{
    return stack_->currentIndex() == 1;
}

QString CacheDetail::fact(const QString& label) const
{
    for (const auto& [name, value] : facts_)
        if (name == label)
            return value->text();
    return {};
}

// For "img/a.png" this gives "a.png". For "img/" the last part is empty and the result is "file".
QString CacheDetail::proposedName(const QString& path)
{
    const QString last = path.section(u'/', -1);
    return last.isEmpty() || last == u"." || last == u".." ? QStringLiteral("file") : last;
}

void CacheDetail::refresh()
{
    // A selected file that the model no longer finds is treated like no selection. The pointer is
    // used only within this call and is looked up again next time.
    const CacheFile* f = model_.selection() ? model_.find(*model_.selection()) : nullptr;
    if (!f) {
        stack_->setCurrentIndex(0);
        return;
    }
    const CachePreview* entry = model_.preview(f->id());
    preview_->show(*f, entry);
    name_->setText(f->path.section(u'/', -1).left(4096));
    const CacheRoot* root = model_.folder(f->root);
    QString type = CacheKind::title(f->kind);
    if (entry && !entry->mime.isEmpty())
        type += QStringLiteral(" · ") + entry->mime.left(256);
    // Same order and number as the labels in the constructor. The limits bound only what is shown;
    // copyPath() takes the whole path from the model.
    const QString values[] = {
        ByteSize::format(CacheModel::bytes(f->size)),
        type,
        f->owner.left(4096),
        QLocale().toString(f->modified, QLocale::ShortFormat),
        ((root ? root->path : f->root) + u'/' + f->path).left(4096),
    };
    for (int i = 0; i < facts_.size(); ++i)
        facts_[i].second->setText(values[i]);
    // Without bytes there is nothing to write, so the button is hidden; save() checks the same
    // condition again.
    save_->setVisible(entry && entry->data);
    delete_->setEnabled(CacheModel::safePath(f->path));
    stack_->setCurrentIndex(1);
}

void CacheDetail::copyPath() const
{
    const CacheFile* f = model_.selection() ? model_.find(*model_.selection()) : nullptr;
    if (!f)
        return;
    const CacheRoot* root = model_.folder(f->root);
    PanelClipboard::copy((root ? root->path : QString()) + u'/' + f->path);
}

void CacheDetail::save()
{
    const CacheFile* f = model_.selection() ? model_.find(*model_.selection()) : nullptr;
    const CachePreview* entry = f ? model_.preview(f->id()) : nullptr;
    if (!entry || !entry->data)
        return;
    // The bytes are copied before the panel opens, so nothing after it needs the file or the
    // entry, whatever happens to the model meanwhile.
    const QByteArray data = *entry->data;
    const QString path = FilePanels::shared().save({L10n::tr("Save…", "Сохранить…"), proposedName(f->path), {}, {}});
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // save leaves an existing file as it was.
    QSaveFile out(path);
    // The chain stops at the first failure, and a short write counts as one: commit() is then not
    // reached and the partial data is dropped.
    const bool ok = out.open(QIODevice::WriteOnly) && out.write(data) == data.size() && out.commit();
    saveError_->setText(ok ? QString()
                           : L10n::tr("Could not save the file", "Не удалось сохранить файл") + QStringLiteral(": ")
                                 + out.errorString());
    saveError_->setVisible(!ok);
}

} // namespace mirelto
