/*
 * Paints command rows and handles their mouse input without a widget for each. rects() is the one
 * source of geometry: painting, size hints, hit tests and the editor's placement all ask it, so
 * what is drawn is what reacts. Button clicks are caught by an event filter on the viewport, where
 * a press stores the index and a release on the same button emits runRequested. Clicks on a field
 * reach editorEvent(), which opens an editor whose text goes to the model as it is typed.
 */
#include "panels/views/CommandDelegate.h"

#include "localisation/L10n.h"
#include "panels/CommandListModel.h"
#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/GlassField.h"
#include "ui/views/GlassPaint.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace mirelto {

namespace {

// Shared by buttonWidth() and paint(), so a button is measured with the same font and padding it
// is drawn with.
const ButtonStyle kButton = GlassButtonStyle{double(CommandDelegate::height)};

QString placeholder()
{
    return L10n::tr("argument", "аргумент");
}

} // namespace

// The filter goes on the viewport because that is the widget that receives a view's mouse events.
CommandDelegate::CommandDelegate(Layout layout, QAbstractItemView* view)
    : QStyledItemDelegate(view), layout_(layout), view_(view)
{
    viewport_ = view_->viewport();
    viewport_->installEventFilter(this);
}

bool CommandDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // Buttons are handled here rather than through the view, which passes no
    // clicks to an item whose field it is editing (or just closed).
    const QEvent::Type type = event->type();
    // The view installs its delegate as a filter on open editors as well, so their events must
    // reach the base class, which handles keys such as Enter and Escape.
    if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) || watched != viewport_)
        return QStyledItemDelegate::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint at = mouse->position().toPoint();
    const QModelIndex index = view_->indexAt(at);
    const Rects r = index.isValid() ? rects(view_->visualRect(index), index) : Rects{};
    if (type == QEvent::MouseButtonPress) {
        if (!index.isValid() || !r.button.contains(at))
            return false;
        // Commits before closing, so the model has the typed text by the time the release runs the
        // command.
        if (QWidget* editor = view_->indexWidget(index)) {
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        // Held as a persistent index, so it follows its row if others are inserted or removed
        // before the release, and turns invalid if the row itself goes.
        pressed_ = index;
        view_->viewport()->update();
        return true;
    }
    if (!pressed_.isValid())
        return false;
    // Releasing elsewhere cancels the run. The release is consumed either way, since the view
    // never saw the matching press.
    const bool run = pressed_ == index && r.button.contains(at);
    const QModelIndex target = pressed_;
    // Cleared before the signal, so a handler that changes the model or opens a dialog does not
    // leave the button drawn as pressed.
    pressed_ = QPersistentModelIndex();
    view_->viewport()->update();
    if (run)
        Q_EMIT runRequested(target);
    return true;
}

int CommandDelegate::buttonWidth(const QString& title) const
{
    const ButtonLook::Metrics m = ButtonLook::metrics(kButton);
    const QFontMetricsF fm(m.font);
    // A title of any length is cut before it takes the whole row.
    const double text = std::min(fm.horizontalAdvance(title), 360.0);
    // With a padding of 12, a title 100 wide gives 125 and one 500 wide is held to 360 and gives
    // 385, unless minWidth is larger.
    return int(std::ceil(std::max(text + 2 * m.paddingX, m.minWidth))) + 1;
}

// Lays the parts out from the left edge, 8 pixels apart. A button 125 wide at 0 puts a field of
// 140 at 133 and the name at 281; with the field first, the button starts at 148. Parts that are
// not wanted stay null and contain no point.
CommandDelegate::Rects CommandDelegate::rects(const QRect& item, const QModelIndex& index) const
{
    Rects r;
    const bool field = index.data(CommandListModel::NeedsArgRole).toBool();
    const int top = item.top() + (item.height() - height) / 2;
    int x = item.left();
    const auto place = [&](QRect& rect, int width) {
        rect = QRect(x, top, width, height);
        x += width + gap;
    };
    if (layout_.fieldFirst && field)
        place(r.field, layout_.fieldWidth);
    place(r.button, buttonWidth(index.data(CommandListModel::TitleRole).toString()));
    if (!layout_.fieldFirst && field)
        place(r.field, layout_.fieldWidth);
    if (layout_.showName) {
        const QFontMetricsF fm(Theme::systemFont(11));
        const double name = fm.horizontalAdvance(index.data(CommandListModel::NameRole).toString().left(512));
        r.name = QRect(x, top, int(std::ceil(std::min(name, 400.0))) + 2, height);
    }
    return r;
}

QSize CommandDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // The item's width does not affect rects(), so any wide rectangle will do here. QRect::right()
    // is the last pixel inside, hence the added 1: a lone button 125 wide ends at 124 and gives
    // 133 with the gap.
    const Rects r = rects(QRect(0, 0, 10000, height + 8), index);
    int right = std::max(r.button.right(), r.field.isNull() ? 0 : r.field.right());
    if (!r.name.isNull())
        right = std::max(right, r.name.right());
    // A list of one command per row gives every row its whole width.
    const int width = layout_.showName ? std::max(right + 1 + gap, view_->viewport()->width()) : right + 1 + gap;
    return {width, height + 8};
}

void CommandDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const Rects r = rects(option.rect, index);
    const bool down = pressed_.isValid() && pressed_ == index;
    ButtonLook::paintBackground(*painter, r.button, kButton, down);
    const ButtonLook::Metrics m = ButtonLook::metrics(kButton);
    painter->setFont(m.font);
    painter->setPen(m.labelColor);
    const QFontMetricsF fm(m.font);
    const QString title = index.data(CommandListModel::TitleRole).toString();
    const double room = r.button.width() - 2 * m.paddingX;
    // The one pixel of tolerance keeps rounding from cutting a title that the button was sized
    // for.
    painter->drawText(QRectF(r.button), Qt::AlignCenter | Qt::TextDontClip,
                      BidiText::shown(fm.horizontalAdvance(title) <= room + 1 ? title : fm.elidedText(title, Qt::ElideRight, room),
                                      
                                      painter->layoutDirection()));
    if (!r.field.isNull()) {
        using namespace GlassPaint;
        const bool d = dark();
        fill(*painter, r.field, 9, d ? black(0.25) : white(0.55));
        hairline(*painter, r.field, 9, d ? white(0.08) : black(0.07));
        const QString arg = index.data(CommandListModel::ArgRole).toString();
        const QFont f = Theme::monoFont(12);
        painter->setFont(f);
        painter->setPen(arg.isEmpty() ? alpha(Theme::secondaryText(), 0.8) : Theme::text());
        const QRect text = r.field.adjusted(10, 0, -10, 0);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                          BidiText::shown(QFontMetrics(f).elidedText(arg.isEmpty() ? placeholder() : arg, Qt::ElideRight, text.width()),
                                          
                                          painter->layoutDirection()));
    }
    if (!r.name.isNull()) {
        const QFont f = Theme::systemFont(11);
        painter->setFont(f);
        painter->setPen(Theme::secondaryText());
        painter->drawText(r.name, Qt::AlignVCenter | Qt::AlignLeft,
                          BidiText::shown(QFontMetrics(f).elidedText(index.data(CommandListModel::NameRole).toString(), Qt::ElideRight,
                                                     r.name.width()), painter->layoutDirection()));
    }
    painter->restore();
}

bool CommandDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    // Only presses on the field are taken. edit() opens an editor only if the model flags the
    // index as editable.
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QRect field = rects(option.rect, index).field;
    if (mouse->button() != Qt::LeftButton || field.isNull() || !field.contains(mouse->position().toPoint()))
        return false;
    view_->edit(index);
    return true;
}

QWidget* CommandDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* field = new GlassField(placeholder(), true, false, parent);
    // Every edit goes into the model at once, so a click on the button that
    // closes the editor runs with what was typed.
    const QPersistentModelIndex at(index);
    // textEdited fires for typing and not for setText(), so filling the editor does not write back
    // to the model.
    connect(field, &QLineEdit::textEdited, this, [at](const QString& text) {
        if (at.isValid())
            const_cast<QAbstractItemModel*>(at.model())->setData(at, text, CommandListModel::ArgRole);
    });
    return field;
}

void CommandDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* field = static_cast<GlassField*>(editor);
    const QString arg = index.data(CommandListModel::ArgRole).toString();
    // The view calls this again whenever the data changes, even after the editor's own keystroke.
    // Setting equal text would throw the cursor to the end while the user types in the middle.
    if (field->text() != arg)
        field->setText(arg);
}

void CommandDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    model->setData(index, static_cast<GlassField*>(editor)->text(), CommandListModel::ArgRole);
}

// Keeps the editor over the painted field; the base class would place it by the style's text area
// and could cover the button.
void CommandDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    editor->setGeometry(rects(option.rect, index).field);
}

} // namespace mirelto
