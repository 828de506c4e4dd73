/*
 * Shows one frame as a header filled at once and a body that arrives later from a worker.
 * setFrame() stores the frame, hides the old body and hands the data over; documentReady leads to
 * showDocument(), which fills the tree or the text view, empties the other and emits updated(). In
 * between, the header already describes the new frame while ready() is false. Copy takes the
 * stored frame, so it does not wait for the worker.
 */
#include "network/views/WsFrameDetail.h"

#include "localisation/L10n.h"
#include "panels/BodyDocument.h"
#include "network/WsConnectionsModel.h"
#include "panels/views/BodyView.h"
#include "ui/PanelClipboard.h"
#include "panels/views/JSONTreeView.h"
#include "ui/AppearanceSettings.h"
#include "ui/Pretty.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/Pill.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirelto {

WsFrameDetail::WsFrameDetail(QWidget* parent) : QWidget(parent), worker_(new BodyWorker(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    pill_ = new Pill(QString(), Theme::green(), std::nullopt, this);
    header->addWidget(pill_);
    meta_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, this);
    header->addWidget(meta_);
    header->addStretch(1);
    copy_ = new StyledButton(L10n::tr("Copy", "Копировать"), QString(), OutlineButtonStyle{}, this);
    connect(copy_, &QAbstractButton::clicked, this, &WsFrameDetail::copy);
    header->addWidget(copy_);
    column->addLayout(header);

    body_ = new QStackedWidget(this);
    tree_ = new JSONTreeView(body_);
    text_ = BodyView::makeTextView(0, body_);
    // The text view goes in first, so it is what shown() returns until a JSON document switches to
    // the tree.
    body_->addWidget(text_);
    body_->addWidget(tree_);
    column->addWidget(body_, 1);
    truncated_ = new ThemedLabel(L10n::tr("Truncated, copy to get all", "Обрезано, скопируйте, чтобы получить всё"),
                                 ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, this);
    truncated_->hide();
    column->addWidget(truncated_);

    connect(worker_, &BodyWorker::documentReady, this, &WsFrameDetail::showDocument);
}

void WsFrameDetail::setFrame(const WsFrame& frame)
{
    // Frames never change: the same id is the same data.
    const bool same = !frame_.id.isNull() && frame.id == frame_.id;
    // The ids are compared before this overwrites frame_. A null id never counts as the same, so
    // such a frame is read again each time.
    frame_ = frame;
    pill_->setText(frame.outgoing ? L10n::tr("SENT", "ОТПРАВЛЕН") : L10n::tr("RECEIVED", "ПОЛУЧЕН"));
    pill_->setColor(frame.outgoing ? Theme::green() : Theme::blue());
    // Written ahead of the early return, so a change of the milliseconds setting shows even when
    // the same frame is set again.
    meta_->setText(Pretty::formatter(Theme::settings().showMs()).format(frame.date) + QStringLiteral(" · ") +
                   Pretty::bytes(WsConnectionsModel::wholeBytes(frame.size)));
    if (same)
        return;
    // Nothing of the frame before stays while this one is read.
    body_->hide();
    truncated_->hide();
    // Only a text frame can be JSON: a binary frame's data is a rendering.
    worker_->setText(frame.data, !frame.binary);
}

bool WsFrameDetail::ready() const
{
    // isVisibleTo() looks at hiding within this widget only, so the answer holds even while the
    // window is not on screen.
    return !worker_->busy() && body_->isVisibleTo(this);
}

void WsFrameDetail::showDocument()
{
    const BodyDocument* d = worker_->document().get();
    // Without a document the body stays hidden, and ready() stays false.
    if (!d)
        return;
    if (d->isJson()) {
        tree_->reset(QStringLiteral("frame"), *d->json());
        // The text view would otherwise hold on to the previous frame's text behind the tree.
        text_->clear();
        body_->setCurrentWidget(tree_);
        truncated_->hide();
    } else {
        // Let go of the previous frame's value here, so the worker frees it.
        tree_->reset(QStringLiteral("frame"), JSONValue());
        text_->setPlainText(d->shownText().toString());
        body_->setCurrentWidget(text_);
        truncated_->setVisible(d->truncated());
    }
    body_->show();
    // Sent last, so a listener finds the right view current and the body shown.
    Q_EMIT updated();
}

void WsFrameDetail::copy() const
{
    PanelClipboard::copy(frame_.data);
}

QLabel* WsFrameDetail::metaLabel() const
{
    return meta_;
}

QLabel* WsFrameDetail::truncatedNote() const
{
    return truncated_;
}

QWidget* WsFrameDetail::shown() const
{
    return body_->currentWidget();
}

} // namespace mirelto
