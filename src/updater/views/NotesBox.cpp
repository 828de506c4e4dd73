/*
 * Shows Markdown release notes in a read-only text browser laid over a rounded glass panel.
 * setNotes() keeps the text and rebuild() writes the whole document anew from it, block by block,
 * or writes the substitute text when there are no notes. Fonts and colours are fixed in the
 * document's formats at that moment, so a change of appearance has to run the same rebuild. The
 * height follows the laid-out document within fixed bounds, past which the text scrolls.
 */
#include "updater/views/NotesBox.h"

#include "ui/AppearanceSettings.h"
#include "ui/MarkdownText.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ThemeFollow.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

namespace mirelto {

namespace {

constexpr int minHeight = 140;
constexpr int maxHeight = 320;
constexpr int padding = 12;

// An empty document already holds one block. The first paragraph formats that block and later ones
// insert their own; inserting for the first as well would leave a blank line on top.
void addBlock(QTextCursor& cursor, const MarkdownText::Block& block, bool first)
{
    QTextBlockFormat format;
    format.setTopMargin(first ? 0 : 6);
    if (block.kind == MarkdownText::Block::Kind::bullet)
        format.setIndent(0);
    if (first)
        cursor.setBlockFormat(format);
    else
        cursor.insertBlock(format);
    const QFont base = MarkdownText::blockFont(block);
    const QColor color = MarkdownText::blockColor(block);
    if (block.kind == MarkdownText::Block::Kind::bullet) {
        // The bullet is ordinary text in the secondary colour, so it also appears in shownText().
        QTextCharFormat bullet;
        bullet.setFont(base);
        bullet.setForeground(Theme::secondaryText());
        cursor.insertText(QStringLiteral("•  "), bullet);
    }
    for (const TextRun& run : MarkdownText::styled(block.text, base, color)) {
        QTextCharFormat f;
        f.setFont(run.font);
        f.setForeground(run.color);
        cursor.insertText(run.text, f);
    }
}

} // namespace

NotesBox::NotesBox(const QString& notes, const QString& empty, QWidget* parent)
    : QWidget(parent), empty_(empty), browser_(new QTextBrowser(this))
{
    setMinimumHeight(minHeight);
    setMaximumHeight(maxHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    browser_->setFrameShape(QFrame::NoFrame);
    browser_->setOpenLinks(false);
    // Always shown, so the text does not wrap anew when the notes grow past the visible height.
    browser_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    browser_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThemeFollow::styleSheet(browser_->verticalScrollBar(), [] { return GlassPaint::thinScrollBarStyle(); });
    // Viewport and browser both stay unpainted, so that the panel drawn in paintEvent() shows
    // through.
    browser_->viewport()->setAutoFillBackground(false);
    browser_->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    // 11 pixels here and 1 of layout margin make up the padding of 12.
    browser_->document()->setDocumentMargin(padding - 1);
    browser_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Selectable, also by keyboard, but read-only: no caret.
    browser_->setCursorWidth(0);
    layout->addWidget(browser_);
    connect(browser_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
            QDesktopServices::openUrl(url);
    });
    // rebuild() renews the colours and fonts in the text, update() the panel behind it.
    connect(&Theme::settings(), &AppearanceSettings::changed, this, [this] {
        rebuild();
        update();
    });
    setNotes(notes);
}

// Keeps the text uncut, so callers can compare notes() with their own copy even when the box shows
// less.
void NotesBox::setNotes(const QString& notes)
{
    notes_ = notes;
    rebuild();
}

QString NotesBox::shownText() const
{
    return browser_->toPlainText();
}

void NotesBox::rebuild()
{
    QTextDocument* doc = browser_->document();
    doc->clear();
    QTextCursor cursor(doc);
    if (notes_.isEmpty()) {
        QTextCharFormat f;
        f.setFont(Theme::systemFont(13));
        f.setForeground(Theme::secondaryText());
        cursor.insertText(empty_, f);
    } else {
        // Cut before the Markdown is parsed, which bounds the work for huge notes. A text of
        // 200,001 units shows the first 200,000 and the ellipsis.
        QString shown = notes_.left(shownLimit);
        if (shown.size() < notes_.size())
            shown += QStringLiteral("…");
        bool first = true;
        for (const MarkdownText::Block& block : MarkdownText::blocks(shown)) {
            addBlock(cursor, block, first);
            first = false;
        }
    }
    // New notes are shown from their beginning.
    browser_->moveCursor(QTextCursor::Start);
    // The height depends on the text, so the layout has to ask sizeHint() again.
    updateGeometry();
}

QSize NotesBox::sizeHint() const
{
    // The 2 pixels are the layout margins, left out for the text and added back to the height. A
    // document 400 high gives 402, held to 320; one 50 high gives 52, raised to 140.
    const int width = std::max(200, this->width() - 2);
    QTextDocument* doc = browser_->document();
    doc->setTextWidth(width);
    const int h = int(doc->size().height()) + 2;
    return {width, std::clamp(h, minHeight, maxHeight)};
}

void NotesBox::paintEvent(QPaintEvent*)
{
    using namespace GlassPaint;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = Theme::settings().radius();
    const QRectF r = QRectF(rect());
    fill(p, r, radius, dark() ? black(0.25) : white(0.55));
    hairline(p, r, radius, alpha(Theme::fg(), dark() ? 0.08 : 0.10));
}

// A palette change repaints only the panel; the text is left as it is.
void NotesBox::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

} // namespace mirelto
